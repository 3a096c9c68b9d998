#include "render/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include "render/Sse2.h"
#endif

namespace render {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kUnset = 3.0e38f;

// floor for values well inside int's range (the callers' are held to the clip): std::floor is a
// call where the instruction set has no rounding instruction.
inline int FloorInt(float v) {
    const int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}
}  // namespace

void Rasterizer::Reset(PixelBox clip) {
    if (carryLast_ >= carryFirst_) {
        std::fill(rowCarry_.begin() + carryFirst_, rowCarry_.begin() + carryLast_ + 1, 0.0f);
        carryFirst_ = 0, carryLast_ = -1;
    }
    clip_ = clip;
    edges_.clear();
    open_ = false;
    outlineOnly_ = false;
    minX_ = minY_ = kUnset;
    maxX_ = maxY_ = -kUnset;
    digest_ = 0;
    firstRow_ = clip.y1;
    lastRow_ = clip.y0 - 1;
    lastBand_ = -1;
}

void Rasterizer::ResetOutlineOnly(PixelBox clip, bool bands) {
    Reset(clip);
    outlineOnly_ = true;
    bandsOn_ = bands;
    if (++bandStamp_ == 0) {  // wrapped: no slot may look reached by this outline
        for (BandSlot& slot : bands_) slot.stamp = 0;
        bandStamp_ = 1;
    }
    firstBand_ = std::numeric_limits<int>::max();
    lastBand_ = -1;
}

void Rasterizer::NoteEdge(float x0, float y0, float x1, float y1) {
    // Only the rows the clip keeps matter. The digest takes the points as given: Line() makes
    // the same edge of the same points, whatever it holds or leaves out.
    if (!bandsOn_ || y0 == y1) return;
    const float top = static_cast<float>(clip_.y0), bottom = static_cast<float>(clip_.y1);
    const float ys = std::max(std::min(y0, y1), top), ye = std::min(std::max(y0, y1), bottom);
    if (!(ys < ye)) return;  // outside the clip's rows, or not a number
    const int rowA = FloorInt(ys) - clip_.y0;
    const int rowB = std::min(-FloorInt(-ye) - 1, clip_.y1 - 1) - clip_.y0;  // ceil(ye) - 1
    const int k0 = rowA / kBandRows, k1 = std::max(rowB, rowA) / kBandRows;
    if (bands_.size() <= static_cast<std::size_t>(k1)) bands_.resize(static_cast<std::size_t>(k1) + 1);
    std::uint32_t bits[4];
    std::memcpy(&bits[0], &x0, 4);
    std::memcpy(&bits[1], &y0, 4);
    std::memcpy(&bits[2], &x1, 4);
    std::memcpy(&bits[3], &y1, 4);
    // The edge's own digest, then the band's over its edges in order: one step of the band's
    // chain an edge.
    const std::uint64_t edge = Mix(Mix(0, (static_cast<std::uint64_t>(bits[0]) << 32) | bits[1]),
                                   (static_cast<std::uint64_t>(bits[2]) << 32) | bits[3]);
    // The whole edge's columns: its pieces in any band lie within them.
    const float left = std::min(x0, x1), right = std::max(x0, x1);
    for (int k = k0; k <= k1; ++k) {
        BandSlot& slot = bands_[static_cast<std::size_t>(k)];
        if (slot.stamp != bandStamp_) slot = {bandStamp_, {k, 0, left, right}};
        slot.band.digest = Mix(slot.band.digest, edge);
        slot.band.x0 = std::min(slot.band.x0, left);
        slot.band.x1 = std::max(slot.band.x1, right);
    }
    firstBand_ = std::min(firstBand_, k0);
    lastBand_ = std::max(lastBand_, k1);
}

void Rasterizer::Note(float x, float y) {
    if (!outlineOnly_) return;
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
    std::uint32_t bits[2];
    std::memcpy(&bits[0], &x, 4);
    std::memcpy(&bits[1], &y, 4);
    digest_ = Mix(digest_, (static_cast<std::uint64_t>(bits[0]) << 32) | bits[1]);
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
    x = SnapToGrid(x);
    y = SnapToGrid(y);
    Close();
    startX_ = lastX_ = x;
    startY_ = lastY_ = y;
    open_ = true;
    Note(x, y);
    if (capture_) {
        capture_->contours.push_back(capture_->points.size());
        capture_->points.push_back({x, y});
    }
}

void Rasterizer::LineTo(float x, float y) {
    if (!open_) {
        MoveTo(x, y);
        return;
    }
    x = SnapToGrid(x);
    y = SnapToGrid(y);
    if (outlineOnly_) NoteEdge(lastX_, lastY_, x, y);
    else Line(lastX_, lastY_, x, y);
    Note(x, y);
    if (capture_) capture_->points.push_back({x, y});
    lastX_ = x;
    lastY_ = y;
}

void Rasterizer::Close() {
    if (!open_) return;
    if (lastX_ != startX_ || lastY_ != startY_) {
        if (outlineOnly_) NoteEdge(lastX_, lastY_, startX_, startY_);
        else Line(lastX_, lastY_, startX_, startY_);
    }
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


// A piece's cover is split among its cells at the columns it crosses, each split held to
// 1/65536 of a row: every cell's cover and every sum of them is then exact in a float (a row's
// winding stays far below 256), so the cover left of any column adds up to the same value in
// whatever order and in whatever groups it is added. A clip that leaves columns out on the left
// takes their cover as one sum and gives the pixels right of it what a whole row gives them.
namespace {
inline float CoverStep(float t) { return ((t * 65536.0f + 12582912.0f) - 12582912.0f) * (1.0f / 65536.0f); }
}  // namespace

// One row's piece of an edge, xa <= xb, dy signed: its cells inside the clip added into area and
// cover (indexed by column), their columns written to out; the cover of its cells left of the
// clip into carry. Returns how many ranges (0 or 1). Each cell gets what it gets when no column
// is left out: its cover from the piece's split at its own columns, its area from its own stretch.
std::size_t Rasterizer::RowPiece(float xa, float xb, float dy, float* area, float* cover, float& carry, Range* out) const {
    const float left = static_cast<float>(clip_.x0), right = static_cast<float>(clip_.x1);
    if (xb <= left) {
        carry += dy;
        return 0;
    }
    if (xa >= right) return 0;
    // The piece's last cell; one right of the clip is never reached, so any such stands for it.
    const int lastCell = xb < right ? FloorInt(xb) : clip_.x1;
    const float perX = dy / (xb - xa);  // used only where the piece crosses a column, and then xb > xa
    int c;
    float t;  // the cover the piece gave the cells left of c
    if (xa < left) {
        c = clip_.x0;
        t = CoverStep(perX * (left - xa));
        carry += t;
    } else {
        c = FloorInt(xa);
        t = 0;
    }
    const int last = std::min(lastCell, clip_.x1 - 1);
    out[0] = {c, last + 1};
    for (; c <= last; ++c) {
        const float x = std::max(xa, static_cast<float>(c)), xe = std::min(xb, static_cast<float>(c + 1));
        const float upTo = c == lastCell ? dy : CoverStep(perX * (static_cast<float>(c + 1) - xa));
        const float part = upTo - t;
        area[c] += part * (1 - ((x + xe) * 0.5f - static_cast<float>(c)));
        cover[c] += part;
        t = upTo;
    }
    return 1;
}

void Rasterizer::Line(float x0, float y0, float x1, float y1) {
    // Most of a shape's edges miss a box of damage's rows: those go first, for two comparisons.
    const float top = static_cast<float>(clip_.y0), bottom = static_cast<float>(clip_.y1);
    if ((y0 <= top && y1 <= top) || (y0 >= bottom && y1 >= bottom)) return;
    if (y0 == y1 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // Far-off points are held where a row's piece of the edge still computes in floats (no sum
    // or difference of two of them overflows); both ends of every edge are held alike, so the
    // outline stays closed, and an edge's slope on the screen is kept for any point a screen
    // could need.
    constexpr float kFar = 1.0e30f;
    x0 = std::clamp(x0, -kFar, kFar), y0 = std::clamp(y0, -kFar, kFar);
    x1 = std::clamp(x1, -kFar, kFar), y1 = std::clamp(y1, -kFar, kFar);
    if (y0 == y1) return;
    const float dir = y1 > y0 ? 1.0f : -1.0f;
    const float ya = std::min(y0, y1), yb = std::max(y0, y1);
    const float xTop = y0 < y1 ? x0 : x1, xBottom = y0 < y1 ? x1 : x0;
    const float slope = (xBottom - xTop) / (yb - ya);
    if (!std::isfinite(slope)) return;  // rises by less than any row could show
    const float ys = std::max(ya, top), ye = std::min(yb, bottom);
    if (ys >= ye) return;
    // Right of the clip an edge changes nothing the clip keeps (a box of damage leaves out most
    // of a shape's edges so). The margin is more than a row's x can be off where the ends are
    // as near as this.
    if (std::min(x0, x1) >= static_cast<float>(clip_.x1) + 1 && std::max(x0, x1) < 1.0e6f) return;
    const int rowA = FloorInt(ys), rowB = std::min(static_cast<int>(std::ceil(ye)) - 1, clip_.y1 - 1);
    firstRow_ = std::min(firstRow_, rowA);
    lastRow_ = std::max(lastRow_, rowB);
    // Left of it an edge only adds each row's share of its rise to the winding there: that is
    // added up now, once, instead of in every row's sweep of its edges (the same sum: every
    // share is a multiple of 1/64).
    if (std::max(x0, x1) <= static_cast<float>(clip_.x0) - 1 && std::min(x0, x1) > -1.0e6f) {
        if (rowCarry_.size() < static_cast<std::size_t>(clip_.y1 - clip_.y0))
            rowCarry_.resize(static_cast<std::size_t>(clip_.y1 - clip_.y0), 0.0f);
        for (int y = rowA; y <= rowB; ++y) {
            const float r0 = std::max(ys, static_cast<float>(y)), r1 = std::min(ye, static_cast<float>(y + 1));
            rowCarry_[static_cast<std::size_t>(y - clip_.y0)] += (r1 - r0) * dir;
        }
        if (carryLast_ < carryFirst_) carryFirst_ = carryLast_ = rowA - clip_.y0;
        carryFirst_ = std::min(carryFirst_, rowA - clip_.y0);
        carryLast_ = std::max(carryLast_, rowB - clip_.y0);
        return;
    }
    edges_.push_back(Edge{xTop, ya, slope, dir, ys, ye, -1});
}

bool Rasterizer::StartSweep() {
    Close();  // an outline left open still ends where it began
    if ((edges_.empty() && carryLast_ < carryFirst_) || lastRow_ < firstRow_ || clip_.x1 <= clip_.x0) return false;
    // Each edge listed under the row it starts on, so a row takes up its new edges at once.
    rowHead_.assign(static_cast<std::size_t>(lastRow_ - firstRow_ + 1), -1);
    for (std::size_t i = edges_.size(); i-- > 0;) {
        auto& head = rowHead_[static_cast<std::size_t>(FloorInt(edges_[i].ys) - firstRow_)];
        edges_[i].next = head;
        head = static_cast<int>(i);
    }
    const auto columns = static_cast<std::size_t>(clip_.x1 - clip_.x0);
    rowStride_ = columns + 1;
    if (area_.size() < kRowsAtOnce * rowStride_) {
        area_.resize(kRowsAtOnce * rowStride_, 0.0f);
        cover_.resize(kRowsAtOnce * rowStride_, 0.0f);
    }
    if (coverage_.size() < columns + 1) coverage_.resize(columns + 1, 0.0f);
    active_.clear();
    if (active_.capacity() < 64) {  // grown once, before a steady frame needs them
        active_.reserve(64);
        ranges_.resize(kRowsAtOnce * 64);
    }
    return true;
}

std::size_t Rasterizer::SortRanges(Range* ranges, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        const Range r = ranges[i];
        std::size_t j = i;
        for (; j > 0 && ranges[j - 1].x0 > r.x0; --j) ranges[j] = ranges[j - 1];
        ranges[j] = r;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (out > 0 && ranges[i].x0 <= ranges[out - 1].x1) {
            ranges[out - 1].x1 = std::max(ranges[out - 1].x1, ranges[i].x1);
        } else {
            ranges[out++] = ranges[i];
        }
    }
    return out;
}

void Rasterizer::LoadRows(int top) {
    const int bottom = top + kRowsAtOnce;  // rows [top, bottom)
    // Edges in outline order (heads were listed in it), so each cell adds up its pieces in the
    // same order whichever row the sweep began on.
    for (int y = top; y < bottom && y <= lastRow_; ++y) {
        for (int e = rowHead_[static_cast<std::size_t>(y - firstRow_)]; e >= 0; e = edges_[static_cast<std::size_t>(e)].next) {
            active_.push_back(e);
            for (std::size_t j = active_.size() - 1; j > 0 && active_[j - 1] > e; --j)
                std::swap(active_[j - 1], active_[j]);
        }
    }
    // Each piece gives at most one range; the room is grown only for rows with more edges than
    // any before them.
    rangeStride_ = active_.size();
    if (ranges_.size() < kRowsAtOnce * rangeStride_) ranges_.resize(kRowsAtOnce * rangeStride_);
    std::size_t counts[kRowsAtOnce] = {};
    float carry[kRowsAtOnce] = {};
    if (carryLast_ >= carryFirst_) {
        for (int j = 0; j < kRowsAtOnce && top + j <= lastRow_; ++j)
            carry[j] = rowCarry_[static_cast<std::size_t>(top + j - clip_.y0)];
    }
    Range* const ranges = ranges_.data();
    float* const area = area_.data() - clip_.x0;  // row 0's, indexed by column
    float* const cover = cover_.data() - clip_.x0;
    const auto rowStride = static_cast<std::ptrdiff_t>(rowStride_);
    const Edge* const edges = edges_.data();
    const float right = static_cast<float>(clip_.x1);
    const float fastLeft = static_cast<float>(std::max(clip_.x0, 0));
    const float bottomEdge = static_cast<float>(bottom);
    int* const active = active_.data();
    const std::size_t activeCount = active_.size();
    std::size_t kept = 0;
#if defined(__SSE2__)
    const __m128i rowIndex = _mm_add_epi32(_mm_set1_epi32(top), _mm_setr_epi32(0, 1, 2, 3));
    const __m128 rowTop = _mm_cvtepi32_ps(rowIndex), rowBottom = _mm_cvtepi32_ps(_mm_add_epi32(rowIndex, _mm_set1_epi32(1)));
    const __m128 fastLeft4 = _mm_set1_ps(fastLeft), right4 = _mm_set1_ps(right);
    const __m128 one = Kept(_mm_set1_ps(1.0f)), half = Kept(_mm_set1_ps(0.5f));
    const __m128 step = Kept(_mm_set1_ps(65536.0f)), round = Kept(_mm_set1_ps(12582912.0f));
    const __m128 unstep = Kept(_mm_set1_ps(1.0f / 65536.0f));
    const __m128i oneInt = Kept(_mm_set1_epi32(1));
#endif
    for (std::size_t k = 0; k < activeCount; ++k) {
        const int index = active[k];
        const Edge& e = edges[index];
        active[kept] = index;
        kept += e.ye > bottomEdge;
        // The four rows' pieces at once; each lane works out what its row loaded alone would,
        // operation for operation. Most pieces reach one cell or two inside the clip:
        // what RowPiece works out for them (to the bit), without a branch on which. A piece in
        // one cell adds nothing to the next (the column past the clip has room for that).
        alignas(16) float xa[4], xb[4], dy[4], area0[4], area1[4], first[4], second[4];
        alignas(16) int cell[4];
        int valid = 0, fast = 0, two = 0;
#if defined(__SSE2__)
        {
            const __m128 r0 = Max4(rowTop, _mm_set1_ps(e.ys)), r1 = Min4(rowBottom, _mm_set1_ps(e.ye));
            const __m128 yTop = _mm_set1_ps(e.yTop), xTop = _mm_set1_ps(e.xTop), slope = _mm_set1_ps(e.slope);
            const __m128 xt = _mm_add_ps(xTop, _mm_mul_ps(_mm_sub_ps(r0, yTop), slope));
            const __m128 xu = _mm_add_ps(xTop, _mm_mul_ps(_mm_sub_ps(r1, yTop), slope));
            const __m128 d = _mm_mul_ps(_mm_sub_ps(r1, r0), _mm_set1_ps(e.dir));
            const __m128 a = Min4(xu, xt), b = Max4(xu, xt);  // std::min(xt, xu), std::max(xt, xu)
            const __m128i ca = TruncateToInt4(a);             // where the lane is fast, a >= 0: truncation is floor
            const __m128 caf = _mm_cvtepi32_ps(ca);
            const __m128 edge = _mm_cvtepi32_ps(_mm_add_epi32(ca, oneInt));
            const __m128 isTwo = _mm_cmpge_ps(b, edge);
            const __m128 perX = _mm_div_ps(d, _mm_sub_ps(b, a));  // used only when two, and then b > a
            const __m128 split = _mm_mul_ps(
                _mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(perX, _mm_sub_ps(edge, a)), step), round), round), unstep);
            const __m128 f = _mm_or_ps(_mm_and_ps(isTwo, split), _mm_andnot_ps(isTwo, d));
            const __m128 s = _mm_and_ps(isTwo, _mm_sub_ps(d, split));
            const __m128 firstEnd = _mm_or_ps(_mm_and_ps(isTwo, edge), _mm_andnot_ps(isTwo, b));
            const __m128 firstMid = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(a, firstEnd), half), caf);
            const __m128 secondMid = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(edge, b), half), edge);
            const __m128 isFast = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(a, fastLeft4), _mm_cmplt_ps(b, right4)),
                                             _mm_cmplt_ps(b, _mm_add_ps(edge, one)));
            const __m128 isValid = _mm_cmpgt_ps(r1, r0);
            _mm_store_ps(xa, a);
            _mm_store_ps(xb, b);
            _mm_store_ps(dy, d);
            _mm_store_ps(first, f);
            _mm_store_ps(second, s);
            _mm_store_ps(area0, _mm_mul_ps(f, _mm_sub_ps(one, firstMid)));
            _mm_store_ps(area1, _mm_mul_ps(s, _mm_sub_ps(one, secondMid)));
            _mm_store_si128(reinterpret_cast<__m128i*>(cell), ca);
            valid = _mm_movemask_ps(isValid);
            fast = _mm_movemask_ps(_mm_and_ps(isValid, isFast));
            two = _mm_movemask_ps(isTwo);
        }
#else
        for (int j = 0; j < kRowsAtOnce; ++j) {
            const float rowTop = static_cast<float>(top + j), rowBottom = static_cast<float>(top + j + 1);
            const float r0 = std::max(e.ys, rowTop), r1 = std::min(e.ye, rowBottom);
            if (!(r1 > r0)) continue;
            valid |= 1 << j;
            const float xt = e.xTop + (r0 - e.yTop) * e.slope, xu = e.xTop + (r1 - e.yTop) * e.slope;
            const float d = (r1 - r0) * e.dir;
            const float a = std::min(xt, xu), b = std::max(xt, xu);
            xa[j] = a, xb[j] = b, dy[j] = d;
            if (!(a >= fastLeft && b < right)) continue;
            const int ca = static_cast<int>(a);  // a >= 0: truncation is floor
            const float edge = static_cast<float>(ca + 1);
            if (!(b < edge + 1)) continue;
            const bool isTwo = b >= edge;
            const float perX = d / (b - a);  // used only when two, and then b > a
            const float split = CoverStep(perX * (edge - a));
            first[j] = isTwo ? split : d, second[j] = isTwo ? d - split : 0.0f;
            const float firstMid = (a + (isTwo ? edge : b)) * 0.5f - static_cast<float>(ca);
            area0[j] = first[j] * (1 - firstMid);
            area1[j] = second[j] * (1 - ((edge + b) * 0.5f - edge));
            cell[j] = ca;
            fast |= 1 << j;
            two |= static_cast<int>(isTwo) << j;
        }
#endif
        for (int j = 0; j < kRowsAtOnce; ++j) {
            if (!(valid & (1 << j))) continue;
            float* const rowArea = area + j * rowStride;
            float* const rowCover = cover + j * rowStride;
            Range* const out = ranges + static_cast<std::size_t>(j) * rangeStride_ + counts[j];
            if (fast & (1 << j)) {
                const int ca = cell[j];
                rowArea[ca] += area0[j];
                rowCover[ca] += first[j];
                rowArea[ca + 1] += area1[j];
                rowCover[ca + 1] += second[j];
                *out = {ca, ca + 1 + ((two >> j) & 1)};
                ++counts[j];
            } else {
                counts[j] += RowPiece(xa[j], xb[j], dy[j], rowArea, rowCover, carry[j], out);
            }
        }
    }
    active_.resize(kept);
    for (int j = 0; j < kRowsAtOnce; ++j) {
        carry_[j] = carry[j];
        Range* const row = ranges + static_cast<std::size_t>(j) * rangeStride_;
        const std::size_t n = counts[j];
        if (n > 2) {
            rangeCount_[j] = SortRanges(row, n);
        } else if (n == 2) {  // the most common row: two edges, put in order without a guess
            const Range a = row[0], b = row[1];
            const bool swap = b.x0 < a.x0;
            const Range l = swap ? b : a, r = swap ? a : b;
            const bool meet = r.x0 <= l.x1;
            row[0] = {l.x0, meet ? std::max(l.x1, r.x1) : l.x1};
            row[1] = r;
            rangeCount_[j] = meet ? 1 : 2;
        } else {
            rangeCount_[j] = n;
        }
    }
}

}  // namespace render
