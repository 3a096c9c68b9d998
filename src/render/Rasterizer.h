#pragma once
// Turns closed outlines into anti-aliased coverage: each pixel gets the area of it the shape
// covers (non-zero winding). The edges are kept and swept a row at a time: a row visits only the
// cells its edges pass through, so the inside of a large shape comes out as long spans of one
// coverage, which the painter fills at memory speed. The storage is kept between shapes: a
// steady frame does not allocate.

#include <algorithm>
#include <cmath>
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

// Outline points are kept to 1/64 of a pixel: finer than coverage can show, and a shape that
// moves by less than that from one frame to the next draws the same and damages nothing.
inline float SnapToGrid(float v) {
    const float t = v * 64.0f;
    if (!(t > -4194304.0f && t < 4194304.0f)) return v;  // far off (or NaN): as it is
    return ((t + 12582912.0f) - 12582912.0f) * (1.0f / 64.0f);  // to nearest, ties to even
}
// An outline as it was handed to a rasterizer: its points in order, and where each contour
// (a MoveTo) begins among them.
struct TracedOutline {
    std::vector<engine::Vec2> points;
    std::vector<std::size_t> contours;
};

class Rasterizer {
public:
    void Reset(PixelBox clip);            // forgets the outline; nothing outside clip is produced
    // Outline only: edges are followed for their bounds and digest (and, when bands is set,
    // their bands) but are not kept (a frame's first pass, which learns what each shape covers
    // without drawing it).
    void ResetOutlineOnly(PixelBox clip, bool bands = false);

    // Outline, in pixels (y from the top; pixel (i, j) spans [i, i+1) × [j, j+1)), each point
    // snapped to the grid.
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void Close();                         // back to the last MoveTo
    void AddPolygon(const engine::Vec2* points, std::size_t count);
    // Ellipse with radii rx, ry turned by angle radians (clockwise on screen, since y points down).
    void AddEllipse(float cx, float cy, float rx, float ry, float angle = 0);
    void AddRect(float x0, float y0, float x1, float y1);
    void AddRoundedRect(float x0, float y0, float x1, float y1, float radius);

    // Outline only: pixels the outline so far can touch (before clipping), and a digest of its
    // points.
    PixelBox outlineBounds() const;
    std::uint64_t outlineDigest() const { return digest_; }

    // Hands the shape over a row at a time, rows in order, left to right within a row:
    // cells(y, x0, x1, coverage) for pixels [x0, x1) that edges pass through, coverage[i] for
    // pixel x0 + i, and run(y, x0, x1, coverage) for the pixels between them, all of one
    // coverage. Coverage is 0..1; runs under 1/512 are left out. A row's coverage depends on
    // that row's pieces of the edges alone, added in outline order: the same to the bit
    // whichever rows and columns the clip keeps (so a box of damage is swept, not its rows).
    template <typename CellsFn, typename RunFn>
    void Sweep(CellsFn&& cells, RunFn&& run);

    static int EllipseSegments(float radius);  // segments that keep a flattened curve within 0.1 px

    // Outline only: the clip's rows in bands of kBandRows from its top, and for each band the
    // edges reach a digest of those edges (in outline order) and the columns they span.
    // A row's coverage depends on its own edges alone, so a band whose digest is unchanged
    // draws the same pixels.
    static constexpr int kBandRows = 16;
    struct Band {
        int index = 0;                    // rows clip.y0 + index * kBandRows onwards
        std::uint64_t digest = 0;
        float x0 = 0, x1 = 0;             // columns its edges span, whole: all it may touch there
    };
    template <typename BandFn>
    void ForEachBand(BandFn&& fn) const;  // the bands the outline reaches, top to bottom

    // Every point given from now on is also appended to out (nullptr: off, one test a point).
    void CaptureOutline(TracedOutline* out) { capture_ = out; }

private:
    struct Edge {
        float xTop, yTop, slope, dir;     // the whole edge: x at its top, dx/dy, +1 downward
        float ys, ye;                     // the part of it inside the clip's rows
        int next;                         // the next edge starting on the same row, or -1
    };
    struct Range {
        int x0, x1;                       // columns of cells an edge's piece reached on this row
    };
    void Line(float x0, float y0, float x1, float y1);
    std::size_t RowPiece(float xa, float xb, float dy, float* area, float* cover, float& carry, Range* out) const;
    bool StartSweep();                    // false when there is nothing to fill
    // Rows are loaded kRowsAtOnce at a time: an edge's pieces on them are worked out together,
    // lane by lane as one row's piece would be (so each row comes out as loaded alone).
    static constexpr int kRowsAtOnce = 4;
    // Rows top .. top + kRowsAtOnce - 1: row j's cells into area_/cover_ from j * rowStride_,
    // its columns into ranges_ from j * rangeStride_ (rangeCount_[j] of them), the cover left
    // of the clip into carry_[j].
    void LoadRows(int top);
    static std::size_t SortRanges(Range* ranges, std::size_t n);  // in order, those that meet made one (n > 2)

    void Note(float x, float y);
    void NoteEdge(float x0, float y0, float x1, float y1);  // an edge into the bands it reaches

    struct BandSlot {
        std::uint32_t stamp = 0;          // the outline it belongs to: bandStamp_ when reached by this one
        Band band;
    };
    std::vector<BandSlot> bands_;         // by band index
    std::uint32_t bandStamp_ = 0;
    int firstBand_ = 0, lastBand_ = -1;

    PixelBox clip_;
    bool outlineOnly_ = false;
    bool bandsOn_ = false;
    float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    std::uint64_t digest_ = 0;
    int firstRow_ = 0, lastRow_ = -1;     // rows that edges reach
    std::vector<Edge> edges_;
    std::vector<int> rowHead_, active_;
    std::vector<Range> ranges_;  // per loaded row, the first rangeCount_ sorted and apart
    std::size_t rangeStride_ = 0, rowStride_ = 0;
    std::size_t rangeCount_[kRowsAtOnce] = {};
    float carry_[kRowsAtOnce] = {};        // the loaded rows' winding at the clip's left edge
    std::vector<float> rowCarry_;          // per clip row, what edges wholly left of the clip add to it
    int carryFirst_ = 0, carryLast_ = -1;  // the rows of rowCarry_ in use (from the clip's top)
    std::vector<float> area_, cover_;      // per loaded row, one per clip column; zero outside its ranges
    std::vector<float> coverage_;
    float startX_ = 0, startY_ = 0, lastX_ = 0, lastY_ = 0;
    bool open_ = false;
    TracedOutline* capture_ = nullptr;
};

template <typename BandFn>
void Rasterizer::ForEachBand(BandFn&& fn) const {
    for (int k = firstBand_; k <= lastBand_; ++k) {
        const BandSlot& slot = bands_[static_cast<std::size_t>(k)];
        if (slot.stamp == bandStamp_) fn(slot.band);
    }
}

template <typename CellsFn, typename RunFn>
void Rasterizer::Sweep(CellsFn&& cells, RunFn&& run) {
    if (!StartSweep()) return;
    float* const coverage = coverage_.data();
    for (int top = firstRow_; top <= lastRow_; top += kRowsAtOnce) {
        LoadRows(top);
        const int rows = std::min(kRowsAtOnce, lastRow_ - top + 1);
        for (int j = 0; j < rows; ++j) {
            const int y = top + j;
            const auto rowAt = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(j) * rowStride_) - clip_.x0;
            float* const area = area_.data() + rowAt;  // indexed by column
            float* const cover = cover_.data() + rowAt;
            const Range* const ranges = ranges_.data() + static_cast<std::size_t>(j) * rangeStride_;
            const std::size_t rangeCount = rangeCount_[j];
            float accum = carry_[j];
            if (const int first = rangeCount > 0 ? ranges[0].x0 : clip_.x1; first > clip_.x0) {
                const float c = std::fabs(accum);
                if (c > 1.0f / 512) run(y, clip_.x0, first, c < 1 ? c : 1);
            }
            for (std::size_t k = 0; k < rangeCount; ++k) {
                const Range r = ranges[k];
                for (int x = r.x0; x < r.x1; ++x) {
                    const float c = std::fabs(accum + area[x]);
                    coverage[x - r.x0] = c < 1 ? c : 1;
                    accum += cover[x];
                    area[x] = cover[x] = 0;
                }
                cells(y, r.x0, r.x1, static_cast<const float*>(coverage));
                const int next = k + 1 < rangeCount ? ranges[k + 1].x0 : clip_.x1;
                float c = std::fabs(accum);
                c = c < 1 ? c : 1;
                if (next > r.x1 && c > 1.0f / 512) run(y, r.x1, next, c);
            }
        }
    }
}

}  // namespace render
