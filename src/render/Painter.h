#pragma once
// Blends shapes, glyph masks and pictures into a frame over what is already there, inside a clip
// box. Coordinates are frame pixels, y from the top.

#include <cstdint>

#include "engine/Color.h"
#include "engine/Math.h"
#include "render/Frame.h"
#include "render/Rasterizer.h"

namespace render {

// A colour ready for blending: 8-bit channels, alpha included.
Rgba8 ToRgba8(engine::Color c);

class Painter {
public:
    explicit Painter(Frame& frame);
    Painter(Frame& frame, Rasterizer& rasterizer);  // borrows the rasterizer's kept storage

    Frame& frame() { return *frame_; }
    void SetClip(PixelBox clip);        // limited to the frame
    void ResetClip();
    PixelBox clip() const { return clip_; }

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

private:
    Frame* frame_;
    PixelBox clip_;
    Rasterizer own_;
    Rasterizer* rasterizer_;
};

}  // namespace render
