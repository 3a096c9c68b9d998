#pragma once
// Blends shapes, glyph masks and pictures into a frame over what is already there, inside a clip
// box. Coordinates are frame pixels, y from the top.

#include <cstdint>
#include <vector>

#include "engine/Color.h"
#include "engine/Math.h"
#include "render/Frame.h"
#include "render/Rasterizer.h"

namespace render {

// A colour ready for blending: 8-bit channels, alpha included.
Rgba8 ToRgba8(engine::Color c);

// One drawing call as a frame's first pass sees it: the pixels it may touch and a digest of
// everything that decides them. Two frames' calls alike in both draw alike.
struct DrawnItem {
    PixelBox bounds;
    std::uint64_t digest = 0;
    // A shape's bands of rows (DrawnBand) in the band list, when it was recorded with one.
    std::uint32_t bandBegin = 0, bandCount = 0;
    friend bool operator==(const DrawnItem& a, const DrawnItem& b) {
        return a.digest == b.digest && a.bounds.x0 == b.bounds.x0 && a.bounds.y0 == b.bounds.y0 &&
               a.bounds.x1 == b.bounds.x1 && a.bounds.y1 == b.bounds.y1;
    }
};

// A shape's rows in one band (Rasterizer::kBandRows of them): the pixels they may touch and a
// digest of all that decides them there.
struct DrawnBand {
    PixelBox bounds;
    std::uint64_t digest = 0;
    int index = 0;  // the band's place from the clip's top
};

// Adds values to a 64-bit digest.
class Digest {
public:
    Digest& Add(std::uint64_t v) {
        h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
        return *this;
    }
    Digest& Add(float v);
    // Which object, by its address: uintptr_t is no 64-bit type on a 32-bit target.
    Digest& Add(const void* object) { return Add(std::uint64_t{reinterpret_cast<std::uintptr_t>(object)}); }
    Digest& Add(engine::Color c) { return Add(c.r).Add(c.g).Add(c.b).Add(c.a); }
    Digest& Add(Rgba8 c) { return Add(std::uint64_t{Frame::Pack(c)}); }
    Digest& Add(PixelBox b);
    Digest& AddBytes(const void* data, std::size_t size);
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

// The blend every translucent pixel goes through, one pixel at a time: d + (s - d) * a / 255 on
// each channel, rounded. The painter's wide loops give exactly this.
std::uint32_t BlendPixel(std::uint32_t d, std::uint32_t s, std::uint32_t a);

// The pixels [x0, x1) of row y wholly inside the disc (cx, cy, r) shrunk by a pixel: an opaque
// disc's fill covers them fully whatever its edge's flattening. False when there are none.
bool DiscInterior(float cx, float cy, float r, int y, int& x0, int& x1);

// A shape the painter filled: its outline as the rasterizer was given it, and its colour.
struct TracedFill {
    TracedOutline outline;
    engine::Color color;
};

// A shape's sweep kept for the frames after: each row's cells (with their coverage) and runs, as
// the painter's clip gives them. Drawn again from it, the shape comes out as swept anew.
struct KeptSweep {
    std::uint64_t key = 0;  // the outline and clip kept
    bool kept = false;
    std::vector<engine::Vec2> points;  // a polygon's outline, compared whole (cheaper than a digest of it)
    PixelBox bounds;                   // the pixels that polygon can touch
    int y0 = 0;                        // the first row
    struct Piece {
        int x0, x1;
        int cells;  // cells: their coverage from here in coverage; a run: -1
        float run;  // a run's coverage
    };
    std::vector<std::uint32_t> rowStart;  // per row from y0, its first piece; one more at the end
    // Per row from y0, the columns its pieces span, apart from them: a row beside a box is
    // passed over without touching its pieces.
    struct Span {
        int x0, x1;
    };
    std::vector<Span> rowSpan;
    std::vector<Piece> pieces;
    std::vector<float> coverage;
    void Replay(PixelBox box, const auto& cells, const auto& run) const;
};

class Painter {
public:
    explicit Painter(Frame& frame);
    Painter(Frame& frame, Rasterizer& rasterizer);  // borrows the rasterizer's kept storage
    ~Painter();

    Frame& frame() { return *frame_; }
    void SetClip(PixelBox clip);        // limited to the frame
    void ResetClip();
    PixelBox clip() const { return clip_; }

    // Recording: nothing is drawn; each call appends what it would touch to items (nullptr:
    // draw again). Shapes are measured, not rasterised, so a pass costs little.
    // Shapes also append their bands to bands, when given, so that a changed shape can be
    // redrawn only in the bands where it changed.
    void Record(std::vector<DrawnItem>* items, std::vector<DrawnBand>* bands = nullptr) {
        record_ = items;
        bands_ = bands;
    }
    bool recording() const { return record_ != nullptr; }
    // Tracing: each shape filled while drawing (not recording) is appended to fills (nullptr:
    // off). Glyph masks and pictures are not shapes and are left out.
    void Trace(std::vector<TracedFill>* fills);
    // Drawing writes only inside this box (the frame by default), and shapes are rasterised
    // only there; they come out there exactly as they would drawn whole.
    void SetDamage(PixelBox box);
    // A call the caller draws by other means: recorded when recording, otherwise true when its
    // box, clipped, meets the damage box and it should be drawn.
    bool Item(PixelBox bounds, std::uint64_t digest);
    // An opaque disc drawn later over the next shapes: their spans skip its inside, which ends
    // up the disc's colour whatever lies under it. r <= 0 forgets it.
    void SetOccluder(float cx, float cy, float r);
    struct Occluder {
        float x, y, r;
    };
    Occluder occluder() const { return {occluderX_, occluderY_, occluderR_}; }

    // Drawing: the next ellipses and polygons are swept whole into kept, or drawn from it when
    // their outline and the clip are as when it was kept (nullptr: off). Worth it for shapes
    // that stay put while boxes of damage round them are drawn frame after frame.
    void KeepSweeps(KeptSweep* kept) { kept_ = kept; }

    // The outline is built by the caller in rasterizer(), then filled.
    Rasterizer& BeginShape();           // reset to the current clip
    void FillShape(engine::Color color);

    void FillRect(float x0, float y0, float x1, float y1, engine::Color color);
    void FillRoundedRect(float x0, float y0, float x1, float y1, float radius, engine::Color color);
    void FillEllipse(float cx, float cy, float rx, float ry, engine::Color color, float angle = 0);
    void FillPolygon(const engine::Vec2* points, std::size_t count, engine::Color color);

    // An 8-bit coverage mask (a glyph) with its top-left pixel at (x, y).
    void BlendMask(const std::uint8_t* mask, int width, int height, int pitch, int x, int y, engine::Color color);
    // A picture stretched over [x0, x1) × [y0, y1), sampled bilinearly, tinted.
    void DrawImage(const Frame& image, float x0, float y0, float x1, float y1, engine::Color tint);

    void Span(int y, int x0, int x1, Rgba8 color, float coverage);  // coverage 0..1, clip already applied

    // Drawing (not recording) would write none of these pixels: callers skip building an outline.
    bool Misses(PixelBox bounds) const { return !record_ && MissesBox(bounds); }

private:
    PixelBox Effective() const;          // clip and damage together
    bool MissesBox(PixelBox bounds) const;
    void Add(PixelBox bounds, Digest digest);
    void AddBands(Rgba8 color);          // the last shape's bands, for the item just added
    void OccludedRow(int y);             // the occluder's inside on row y, into occludedX0_/X1_
    void OccludedSpan(int y, int x0, int x1, Rgba8 color, float coverage);
    void EndTrace(engine::Color color, bool filled);  // the traced shape kept with its colour, or dropped
    // Blends a shape's cells and runs, as sweep(cells, run) hands them over, into the frame.
    template <typename SweepFn>
    void Paint(Rgba8 c, SweepFn&& sweep);
    template <typename Build>
    bool FromKept(std::uint64_t outline, const engine::Vec2* points, std::size_t count, PixelBox bounds,
                  engine::Color color, Build&& build);

    Frame* frame_;
    PixelBox clip_;
    PixelBox damage_;
    std::vector<DrawnItem>* record_ = nullptr;
    std::vector<DrawnBand>* bands_ = nullptr;
    std::vector<TracedFill>* trace_ = nullptr;
    bool tracing_ = false;  // the rasterizer's outline is going into trace_->back()
    float occluderX_ = 0, occluderY_ = 0, occluderR_ = 0;
    int occludedRow_ = -1, occludedX0_ = 0, occludedX1_ = 0;
    KeptSweep* kept_ = nullptr;
    Rasterizer own_;
    Rasterizer* rasterizer_;
};

}  // namespace render
