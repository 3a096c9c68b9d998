#include "render/Painter.h"

#include <algorithm>
#include <cmath>

namespace render {
namespace {

std::uint8_t Byte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// d + (s - d) * a / 255 on all four channels at once, two 16-bit lanes per word (R and B, G and
// A, whatever the byte order: every channel is treated alike). s carries alpha 255, so the
// destination's alpha moves toward opaque by the same share.
inline std::uint32_t Blend(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    const std::uint32_t ia = 255 - a;
    std::uint32_t lo = (d & 0x00FF00FFu) * ia + (s & 0x00FF00FFu) * a + 0x00800080u;
    std::uint32_t hi = ((d >> 8) & 0x00FF00FFu) * ia + ((s >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    lo = ((lo + ((lo >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    hi = (hi + ((hi >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return lo | hi;
}

float Clamp01f(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

std::uint32_t Opaque(Rgba8 c) { return Frame::Pack({c.r, c.g, c.b, 255}); }

}  // namespace

Rgba8 ToRgba8(engine::Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

Painter::Painter(Frame& frame) : frame_(&frame), rasterizer_(&own_) { ResetClip(); }
Painter::Painter(Frame& frame, Rasterizer& rasterizer) : frame_(&frame), rasterizer_(&rasterizer) { ResetClip(); }

void Painter::ResetClip() { clip_ = {0, 0, frame_->width(), frame_->height()}; }

void Painter::SetClip(PixelBox c) {
    clip_ = {std::max(c.x0, 0), std::max(c.y0, 0), std::min(c.x1, frame_->width()), std::min(c.y1, frame_->height())};
    if (clip_.x1 < clip_.x0) clip_.x1 = clip_.x0;
    if (clip_.y1 < clip_.y0) clip_.y1 = clip_.y0;
}

void Painter::Span(int y, int x0, int x1, Rgba8 color, float coverage) {
    const auto a = static_cast<std::uint32_t>(static_cast<float>(color.a) * coverage + 0.5f);
    if (a == 0 || x1 <= x0) return;
    std::uint32_t* row = frame_->pixelRow(y);
    const std::uint32_t s = Opaque(color);
    if (a >= 255) {
        std::fill(row + x0, row + x1, s);
        return;
    }
    for (int x = x0; x < x1; ++x) row[x] = Blend(row[x], s, a);
}

Rasterizer& Painter::BeginShape() {
    rasterizer_->Reset(clip_);
    return *rasterizer_;
}

void Painter::FillShape(engine::Color color) {
    const Rgba8 c = ToRgba8(color);
    if (c.a == 0 || clip_.empty()) return;
    rasterizer_->Sweep([&](int y, int x0, int x1, float coverage) {
        Span(y, std::max(x0, clip_.x0), std::min(x1, clip_.x1), c, coverage);
    });
}

void Painter::FillRect(float x0, float y0, float x1, float y1, engine::Color color) {
    if (!(x1 > x0 && y1 > y0)) return;
    BeginShape().AddRect(x0, y0, x1, y1);
    FillShape(color);
}

void Painter::FillRoundedRect(float x0, float y0, float x1, float y1, float radius, engine::Color color) {
    if (!(x1 > x0 && y1 > y0)) return;
    BeginShape().AddRoundedRect(x0, y0, x1, y1, radius);
    FillShape(color);
}

void Painter::FillEllipse(float cx, float cy, float rx, float ry, engine::Color color, float angle) {
    BeginShape().AddEllipse(cx, cy, rx, ry, angle);
    FillShape(color);
}

void Painter::FillPolygon(const engine::Vec2* points, std::size_t count, engine::Color color) {
    BeginShape().AddPolygon(points, count);
    FillShape(color);
}

void Painter::BlendMask(const std::uint8_t* mask, int width, int height, int pitch, int x, int y,
                        engine::Color color) {
    const Rgba8 c = ToRgba8(color);
    if (c.a == 0) return;
    const int x0 = std::max(x, clip_.x0), x1 = std::min(x + width, clip_.x1);
    const int y0 = std::max(y, clip_.y0), y1 = std::min(y + height, clip_.y1);
    for (int py = y0; py < y1; ++py) {
        const std::uint8_t* m = mask + static_cast<std::ptrdiff_t>(py - y) * pitch - x;
        std::uint32_t* row = frame_->pixelRow(py);
        const std::uint32_t s = Opaque(c);
        for (int px = x0; px < x1; ++px) {
            const std::uint32_t a = (m[px] * static_cast<std::uint32_t>(c.a) + 127) / 255;
            if (a) row[px] = Blend(row[px], s, a);
        }
    }
}

void Painter::DrawImage(const Frame& image, float x0, float y0, float x1, float y1, engine::Color tint) {
    if (image.empty() || !(x1 > x0 && y1 > y0)) return;
    // Clamped as floats first: a picture placed far off the frame must not overflow the casts.
    auto within = [](float v, int lo, int hi) { return std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)); };
    const int px0 = static_cast<int>(std::floor(within(x0, clip_.x0, clip_.x1)));
    const int px1 = static_cast<int>(std::ceil(within(x1, clip_.x0, clip_.x1)));
    const int py0 = static_cast<int>(std::floor(within(y0, clip_.y0, clip_.y1)));
    const int py1 = static_cast<int>(std::ceil(within(y1, clip_.y0, clip_.y1)));
    const float sx = static_cast<float>(image.width()) / (x1 - x0), sy = static_cast<float>(image.height()) / (y1 - y0);
    const float tr = tint.r, tg = tint.g, tb = tint.b, ta = Clamp01f(tint.a);
    const int w = image.width(), h = image.height();
    for (int y = py0; y < py1; ++y) {
        // Partial coverage at the picture's own edges keeps them smooth when it is moved by fractions.
        const float cy = std::clamp(std::min(static_cast<float>(y + 1), y1) - std::max(static_cast<float>(y), y0), 0.0f, 1.0f);
        const float v = std::clamp((static_cast<float>(y) + 0.5f - y0) * sy - 0.5f, 0.0f, static_cast<float>(h - 1));
        const int iv = static_cast<int>(v), iv1 = std::min(iv + 1, h - 1);
        const float fv = v - static_cast<float>(iv);
        const std::uint32_t* top = image.pixelRow(iv);
        const std::uint32_t* bottom = image.pixelRow(iv1);
        std::uint32_t* row = frame_->pixelRow(y);
        for (int x = px0; x < px1; ++x) {
            const float cx = std::clamp(std::min(static_cast<float>(x + 1), x1) - std::max(static_cast<float>(x), x0), 0.0f, 1.0f);
            const float u = std::clamp((static_cast<float>(x) + 0.5f - x0) * sx - 0.5f, 0.0f, static_cast<float>(w - 1));
            const int iu = static_cast<int>(u), iu1 = std::min(iu + 1, w - 1);
            const float fu = u - static_cast<float>(iu);
            // Bilinear on premultiplied colour, so transparent texels do not darken the edges.
            const float weights[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
            const std::uint32_t texels[4] = {top[iu], top[iu1], bottom[iu], bottom[iu1]};
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < 4; ++k) {
                const Rgba8 p = Frame::Unpack(texels[k]);
                const float wa = weights[k] * static_cast<float>(p.a);
                r += wa * static_cast<float>(p.r);
                g += wa * static_cast<float>(p.g);
                b += wa * static_cast<float>(p.b);
                a += wa;
            }
            if (!(a > 0)) continue;
            const Rgba8 c{Byte(r / a * tr / 255.0f), Byte(g / a * tg / 255.0f), Byte(b / a * tb / 255.0f), 255};
            const auto alpha = static_cast<std::uint32_t>(a * ta * cx * cy + 0.5f);
            if (alpha) row[x] = Blend(row[x], Frame::Pack(c), std::min<std::uint32_t>(alpha, 255));
        }
    }
}

}  // namespace render
