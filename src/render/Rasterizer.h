#pragma once
// Turns closed outlines into anti-aliased coverage: each pixel gets the area of it the shape
// covers (non-zero winding). Only the cells that edges pass through are stored, so the inside of
// a large shape comes out as long spans of one coverage, which the painter fills at memory speed.
// The storage is kept between shapes: a steady frame does not allocate.

#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace render {

struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) × [y0, y1), pixels, y from the top
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The pixels a box of floats reaches, widened by margin each side. Far-off values are held to
// +-1e8 and a NaN side reaches as far as it can: the box never claims too little.
PixelBox PixelsAround(float x0, float y0, float x1, float y1, int margin);

class Rasterizer {
public:
    void Reset(PixelBox clip);            // forgets the outline; nothing outside clip is produced
    // Outline only: edges are followed for their bounds and digest but make no cells (a frame's
    // first pass, which learns what each shape covers without drawing it).
    void ResetOutlineOnly(PixelBox clip);

    // Outline, in pixels (y from the top; pixel (i, j) spans [i, i+1) × [j, j+1)).
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void Close();                         // back to the last MoveTo
    void AddPolygon(const engine::Vec2* points, std::size_t count);
    // Ellipse with radii rx, ry turned by angle radians (clockwise on screen, since y points down).
    void AddEllipse(float cx, float cy, float rx, float ry, float angle = 0);
    void AddRect(float x0, float y0, float x1, float y1);
    void AddRoundedRect(float x0, float y0, float x1, float y1, float radius);

    bool hasCells() const { return !cells_.empty(); }
    // Pixels the outline so far can touch (before clipping), and a digest of its points.
    PixelBox outlineBounds() const;
    std::uint64_t outlineDigest() const { return digest_; }

    // Calls span(y, x0, x1, coverage) for runs [x0, x1) of one coverage in 0..1, rows in order.
    template <typename SpanFn>
    void Sweep(SpanFn&& span);

    static int EllipseSegments(float radius);  // segments that keep a flattened curve within 0.1 px

private:
    struct Cell {
        std::uint64_t key;                // row, then column: sorts into sweep order
        float area, cover;
    };
    void Line(float x0, float y0, float x1, float y1);
    void RowSpan(int row, float xa, float xb, float dy);
    void AddCell(int x, int y, float area, float cover);
    void SortCells();

    void Note(float x, float y);

    PixelBox clip_;
    bool outlineOnly_ = false;
    float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    std::uint64_t digest_ = 0;
    int firstRow_ = 0, lastRow_ = -1;     // rows that hold cells
    std::vector<Cell> cells_, sorted_;
    std::vector<std::uint32_t> rowStart_;
    float startX_ = 0, startY_ = 0, lastX_ = 0, lastY_ = 0;
    bool open_ = false;
};

template <typename SpanFn>
void Rasterizer::Sweep(SpanFn&& span) {
    Close();  // an outline left open still ends where it began
    if (cells_.empty()) return;
    SortCells();
    auto coverageOf = [](float v) {
        v = v < 0 ? -v : v;
        return v > 1 ? 1.0f : v;
    };
    std::size_t i = 0;
    const std::size_t n = cells_.size();
    while (i < n) {
        const int y = static_cast<int>(cells_[i].key >> 32);
        float accum = 0;
        while (i < n && static_cast<int>(cells_[i].key >> 32) == y) {
            const int x = static_cast<int>(cells_[i].key & 0xffffffffu);
            float area = 0, cover = 0;
            while (i < n && cells_[i].key == ((static_cast<std::uint64_t>(y) << 32) | static_cast<std::uint32_t>(x))) {
                area += cells_[i].area;
                cover += cells_[i].cover;
                ++i;
            }
            const float c = coverageOf(accum + area);
            if (c > 1.0f / 512) span(y, x, x + 1, c);
            accum += cover;
            const int next = (i < n && static_cast<int>(cells_[i].key >> 32) == y)
                                 ? static_cast<int>(cells_[i].key & 0xffffffffu)
                                 : clip_.x1;
            const float run = coverageOf(accum);
            if (next > x + 1 && run > 1.0f / 512) span(y, x + 1, next, run);
        }
    }
}

}  // namespace render
