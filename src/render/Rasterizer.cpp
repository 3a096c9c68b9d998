#include "render/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kUnset = 3.0e38f;

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}
}  // namespace

void Rasterizer::Reset(PixelBox clip) {
    clip_ = clip;
    cells_.clear();
    open_ = false;
    outlineOnly_ = false;
    minX_ = minY_ = kUnset;
    maxX_ = maxY_ = -kUnset;
    digest_ = 0;
    firstRow_ = clip.y1;
    lastRow_ = clip.y0 - 1;
}

void Rasterizer::ResetOutlineOnly(PixelBox clip) {
    Reset(clip);
    outlineOnly_ = true;
}

void Rasterizer::Note(float x, float y) {
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
    if (outlineOnly_) {
        std::uint32_t bits[2];
        std::memcpy(&bits[0], &x, 4);
        std::memcpy(&bits[1], &y, 4);
        digest_ = Mix(digest_, (static_cast<std::uint64_t>(bits[0]) << 32) | bits[1]);
    }
}

PixelBox PixelsAround(float x0, float y0, float x1, float y1, int margin) {
    constexpr float kFar = 1.0e8f;
    auto low = [&](float v) { return (v > -kFar ? static_cast<int>(std::floor(std::min(v, kFar))) : -100000000) - margin; };
    auto high = [&](float v) { return (v < kFar ? static_cast<int>(std::ceil(std::max(v, -kFar))) : 100000000) + margin; };
    return {low(x0), low(y0), high(x1), high(y1)};
}

PixelBox Rasterizer::outlineBounds() const {
    if (!(maxX_ >= minX_) || !(maxY_ >= minY_)) return {};
    return PixelsAround(minX_, minY_, maxX_, maxY_, 1);
}

void Rasterizer::MoveTo(float x, float y) {
    Close();
    startX_ = lastX_ = x;
    startY_ = lastY_ = y;
    open_ = true;
    Note(x, y);
}

void Rasterizer::LineTo(float x, float y) {
    if (!open_) {
        MoveTo(x, y);
        return;
    }
    if (!outlineOnly_) Line(lastX_, lastY_, x, y);
    Note(x, y);
    lastX_ = x;
    lastY_ = y;
}

void Rasterizer::Close() {
    if (!open_) return;
    if (!outlineOnly_ && (lastX_ != startX_ || lastY_ != startY_)) Line(lastX_, lastY_, startX_, startY_);
    lastX_ = startX_;
    lastY_ = startY_;
    open_ = false;
}

void Rasterizer::AddPolygon(const engine::Vec2* points, std::size_t count) {
    if (count < 3) return;
    MoveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < count; ++i) LineTo(points[i].x, points[i].y);
    Close();
}

int Rasterizer::EllipseSegments(float radius) {
    if (!(radius > 0.5f)) return 8;
    const float step = 2.0f * std::acos(std::max(0.0f, 1.0f - 0.1f / radius));
    const float n = step > 0 ? std::ceil(2 * kPi / step) : 1024.0f;
    return static_cast<int>(std::clamp(n, 8.0f, 1024.0f));
}

void Rasterizer::AddEllipse(float cx, float cy, float rx, float ry, float angle) {
    if (!(rx > 0 && ry > 0)) return;
    const int n = EllipseSegments(std::max(rx, ry));
    // Vertices a little outside the curve, so the polygon's area is the ellipse's: inscribed, a
    // flattened circle would lose area and look thinner than its neighbours at small sizes.
    const float step = 2 * kPi / static_cast<float>(n);
    const float grow = std::sqrt(step / std::sin(step));
    rx *= grow;
    ry *= grow;
    const float ca = std::cos(angle), sa = std::sin(angle);
    // A rotation by a fixed step each segment: no sin/cos per point.
    const float cs = std::cos(2 * kPi / static_cast<float>(n)), ss = std::sin(2 * kPi / static_cast<float>(n));
    float ux = 1, uy = 0;
    for (int i = 0; i < n; ++i) {
        const float ex = ux * rx, ey = uy * ry;
        const float px = cx + ex * ca - ey * sa, py = cy + ex * sa + ey * ca;
        if (i == 0) MoveTo(px, py);
        else LineTo(px, py);
        const float nx = ux * cs - uy * ss;
        uy = ux * ss + uy * cs;
        ux = nx;
    }
    Close();
}

void Rasterizer::AddRect(float x0, float y0, float x1, float y1) {
    MoveTo(x0, y0);
    LineTo(x1, y0);
    LineTo(x1, y1);
    LineTo(x0, y1);
    Close();
}

void Rasterizer::AddRoundedRect(float x0, float y0, float x1, float y1, float radius) {
    const float r = std::min({radius, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f});
    if (!(r > 0.25f)) {
        AddRect(x0, y0, x1, y1);
        return;
    }
    const int quarter = std::max(2, EllipseSegments(r) / 4);
    const float step = (kPi / 2) / static_cast<float>(quarter);
    const float rv = r * std::sqrt(step / std::sin(step));  // area-true, as for ellipses
    const float cornerX[4] = {x1 - r, x1 - r, x0 + r, x0 + r};
    const float cornerY[4] = {y0 + r, y1 - r, y1 - r, y0 + r};
    bool first = true;
    for (int c = 0; c < 4; ++c) {
        const float a0 = -kPi / 2 + static_cast<float>(c) * kPi / 2;  // up-right corner first, clockwise
        for (int i = 0; i <= quarter; ++i) {
            const float a = a0 + (kPi / 2) * static_cast<float>(i) / static_cast<float>(quarter);
            const float rr = (i == 0 || i == quarter) ? r : rv;  // the ends meet the straight sides
            const float px = cornerX[c] + rr * std::cos(a), py = cornerY[c] + rr * std::sin(a);
            if (first) MoveTo(px, py);
            else LineTo(px, py);
            first = false;
        }
    }
    Close();
}

void Rasterizer::AddCell(int x, int y, float area, float cover) {
    const std::uint64_t key = (static_cast<std::uint64_t>(y) << 32) | static_cast<std::uint32_t>(x);
    if (!cells_.empty() && cells_.back().key == key) {  // an edge's next piece in the same pixel
        cells_.back().area += area;
        cells_.back().cover += cover;
        return;
    }
    firstRow_ = std::min(firstRow_, y);
    lastRow_ = std::max(lastRow_, y);
    cells_.push_back(Cell{(static_cast<std::uint64_t>(y) << 32) | static_cast<std::uint32_t>(x), area, cover});
}

// One row's piece of an edge, from xa (at the top of the piece) to xb, dy signed.
void Rasterizer::RowSpan(int row, float xa, float xb, float dy) {
    const float left = static_cast<float>(clip_.x0), right = static_cast<float>(clip_.x1);
    // Left of the clip an edge still sets the winding of everything to its right: it counts as
    // lying on the clip's left edge. Right of the clip nothing is drawn.
    if (xa > xb) std::swap(xa, xb);  // coverage depends only on the x range and dy
    if (xb <= left) {
        AddCell(clip_.x0, row, dy, dy);
        return;
    }
    if (xa >= right) return;
    if (xa < left) {
        const float part = dy * (left - xa) / (xb - xa);
        AddCell(clip_.x0, row, part, part);
        dy -= part;
        xa = left;
    }
    if (xb > right) {
        dy *= (right - xa) / (xb - xa);
        xb = right;
    }
    const int ca = static_cast<int>(std::floor(xa));
    const int cb = std::min(static_cast<int>(std::floor(xb)), clip_.x1 - 1);
    if (ca >= cb) {
        const float mid = (xa + xb) * 0.5f - static_cast<float>(ca);
        AddCell(ca, row, dy * (1 - mid), dy);
        return;
    }
    const float perX = dy / (xb - xa);
    float x = xa;
    for (int c = ca; c <= cb; ++c) {
        const float xe = std::min(xb, static_cast<float>(c + 1));
        const float part = perX * (xe - x);
        const float mid = (x + xe) * 0.5f - static_cast<float>(c);
        AddCell(c, row, part * (1 - mid), part);
        x = xe;
    }
}

void Rasterizer::Line(float x0, float y0, float x1, float y1) {
    if (y0 == y1 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    const float dir = y1 > y0 ? 1.0f : -1.0f;
    float ya = std::min(y0, y1), yb = std::max(y0, y1);
    const float xTop = y0 < y1 ? x0 : x1, xBottom = y0 < y1 ? x1 : x0;
    const float slope = (xBottom - xTop) / (yb - ya);
    const float top = static_cast<float>(clip_.y0), bottom = static_cast<float>(clip_.y1);
    const float ys = std::max(ya, top), ye = std::min(yb, bottom);
    if (ys >= ye) return;
    int row = static_cast<int>(std::floor(ys));
    const int lastRow = std::min(static_cast<int>(std::ceil(ye)) - 1, clip_.y1 - 1);
    for (; row <= lastRow; ++row) {
        const float r0 = std::max(ys, static_cast<float>(row)), r1 = std::min(ye, static_cast<float>(row + 1));
        if (r1 <= r0) continue;
        RowSpan(row, xTop + (r0 - ya) * slope, xTop + (r1 - ya) * slope, (r1 - r0) * dir);
    }
}

// Rows by counting (only the rows the shape has cells in), then each row's few cells by column:
// linear in the number of cells where one sort of them all would not be.
void Rasterizer::SortCells() {
    const int rows = lastRow_ - firstRow_ + 1;
    if (rows <= 0) return;
    const auto base = static_cast<std::uint64_t>(firstRow_);
    rowStart_.assign(static_cast<std::size_t>(rows) + 1, 0);
    for (const Cell& c : cells_) ++rowStart_[static_cast<std::size_t>((c.key >> 32) - base) + 1];
    for (int r = 0; r < rows; ++r) rowStart_[static_cast<std::size_t>(r) + 1] += rowStart_[static_cast<std::size_t>(r)];
    sorted_.resize(cells_.size());
    for (const Cell& c : cells_) {
        auto& slot = rowStart_[static_cast<std::size_t>((c.key >> 32) - base)];
        sorted_[slot++] = c;
    }
    // rowStart_[r] now holds the end of row r.
    std::size_t begin = 0;
    auto byKey = [](const Cell& a, const Cell& b) { return a.key < b.key; };
    for (int r = 0; r < rows; ++r) {
        const std::size_t end = rowStart_[static_cast<std::size_t>(r)];
        if (end - begin > 24) {
            std::sort(sorted_.begin() + static_cast<std::ptrdiff_t>(begin), sorted_.begin() + static_cast<std::ptrdiff_t>(end), byKey);
        } else {
            for (std::size_t i = begin + 1; i < end; ++i) {
                const Cell c = sorted_[i];
                std::size_t j = i;
                for (; j > begin && sorted_[j - 1].key > c.key; --j) sorted_[j] = sorted_[j - 1];
                sorted_[j] = c;
            }
        }
        begin = end;
    }
    cells_.swap(sorted_);
}

}  // namespace render
