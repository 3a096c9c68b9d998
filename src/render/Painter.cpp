#include "render/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include "render/Sse2.h"
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace render {
namespace {

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128. The first test is negated so that NaN
// gives 0, and both tests come before the cast because a float outside the byte's range must not
// reach it.
std::uint8_t Byte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// Four pixels of mask alpha (bytes m) times the colour's alpha, as 16-bit lanes 0..3:
// (m * ca + 127) / 255, the division done exactly as (x + 1 + (x >> 8)) >> 8 for x < 65536 - 256.
#if defined(__SSE2__)
inline __m128i MaskAlpha4(const std::uint8_t* m, __m128i ca16) {
    std::int32_t four;
    // Copied rather than read through a pointer because m may have any alignment. The four bytes
    // from m on must be readable.
    std::memcpy(&four, m, 4);
    const __m128i m16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
    // The largest sum is 255 * 255 + 127 = 65152, which fits a lane taken as unsigned and stays
    // inside the exact division's range.
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(m16, ca16), _mm_set1_epi16(127));
    // With m = 128 and ca = 128, x is 16511 and x >> 8 is 64; 16511 + 1 + 64 = 16576, and >> 8
    // gives 64, as 16511 / 255 does.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// t = d * (255 - a) + sa (sa = s * a + 128 per lane), then (t + (t >> 8)) >> 8: as BlendPixel.
inline __m128i Blend8(__m128i d16, __m128i ia16, __m128i sa16) {
    // Since the two weights add up to 255, t is at most 65025 + 128 = 65153. Adding t >> 8 still
    // stays below 65536, so no lane wraps.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, ia16), sa16);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

float Clamp01f(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// A blend's alpha from a float in [0, 256), toward zero. A browser converts a scalar float to an
// unsigned int with a rounding, a round trip and two jumps (some 20 cycles on a pixel's path); the
// vector conversion is a few instructions, the same integer for every such float (and 0 for NaN).
inline std::uint32_t AlphaOf(float v) {
#if defined(__wasm_simd128__)
    return static_cast<std::uint32_t>(wasm_i32x4_extract_lane(wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_splat(v)), 0));
#else
    return static_cast<std::uint32_t>(v);
#endif
}

// The colour's own alpha is dropped here and has to reach the blend separately, as its weight a.
std::uint32_t Opaque(Rgba8 c) { return Frame::Pack({c.r, c.g, c.b, 255}); }

}  // namespace

Rgba8 ToRgba8(engine::Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// The four channels in one 64-bit word, a 16-bit lane each (whatever the byte order: every
// channel is treated alike; no lane's sums reach past 16 bits). s carries alpha 255, so the
// destination's alpha moves toward opaque by the same share.
std::uint32_t BlendPixel(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
    auto spread = [](std::uint32_t p) { return (p & 0x00FF00FFu) | (static_cast<std::uint64_t>(p & 0xFF00FF00u) << 24); };
    std::uint64_t t = spread(d) * (255 - a) + spread(s) * a + 0x0080008000800080ull;
    t = ((t + ((t >> 8) & kLanes)) >> 8) & kLanes;
    return static_cast<std::uint32_t>(t | (t >> 24));
}

// The bits are hashed, not the value, so 0.0 and -0.0 give different digests.
Digest& Digest::Add(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return Add(static_cast<std::uint64_t>(bits));
}

Digest& Digest::Add(PixelBox b) {
    // Each coordinate passes through 32 bits unsigned first; otherwise a negative y0 would be
    // sign-extended over the half that holds x0.
    return Add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(b.x0)) << 32) | static_cast<std::uint32_t>(b.y0))
        .Add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(b.x1)) << 32) | static_cast<std::uint32_t>(b.y1));
}

Digest& Digest::AddBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (; size >= 8; size -= 8, p += 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        Add(v);
    }
    // Starting from the count of bytes left (0..7) tells a tail of zeros from no tail: one zero
    // byte gives 256, none gives 0. Seven bytes and the count just fill the word.
    std::uint64_t last = size;
    for (std::size_t i = 0; i < size; ++i) last = (last << 8) | p[i];
    return Add(last);
}

// Clip and damage both start as the whole frame at its present size; neither follows a later
// Resize of the frame.
Painter::Painter(Frame& frame) : frame_(&frame), rasterizer_(&own_) {
    ResetClip();
    damage_ = clip_;
}
Painter::Painter(Frame& frame, Rasterizer& rasterizer) : frame_(&frame), rasterizer_(&rasterizer) {
    ResetClip();
    damage_ = clip_;
}

Painter::~Painter() {
    // The rasterizer may be borrowed and outlive us: it must not keep writing into the trace.
    if (tracing_) rasterizer_->CaptureOutline(nullptr);
}

void Painter::Trace(std::vector<TracedFill>* fills) {
    if (tracing_) {
        trace_->pop_back();  // a shape begun and never filled
        tracing_ = false;
        rasterizer_->CaptureOutline(nullptr);
    }
    trace_ = fills;
}

void Painter::EndTrace(engine::Color color, bool filled) {
    tracing_ = false;
    // Capture stops before the entry can be popped, so the rasterizer is not left pointing at a
    // removed outline.
    rasterizer_->CaptureOutline(nullptr);
    if (filled) trace_->back().color = color;
    else trace_->pop_back();
}

void Painter::SetDamage(PixelBox box) {
    damage_ = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, frame_->width()), std::min(box.y1, frame_->height())};
}

// Boxes are half-open and the comparisons strict, so boxes that merely touch, such as 0..10 and
// 10..20, miss each other, and an empty box misses everything.
bool Painter::MissesBox(PixelBox b) const {
    const PixelBox e = Effective();
    return !(std::max(b.x0, e.x0) < std::min(b.x1, e.x1) && std::max(b.y0, e.y0) < std::min(b.y1, e.y1));
}

// When clip and damage do not meet, the box comes out inverted (0..10 with 20..30 gives 20..10),
// which stands for no pixels.
PixelBox Painter::Effective() const {
    return {std::max(clip_.x0, damage_.x0), std::max(clip_.y0, damage_.y0), std::min(clip_.x1, damage_.x1),
            std::min(clip_.y1, damage_.y1)};
}

void Painter::Add(PixelBox b, Digest digest) {
    // Cut to the clip but not to the damage, so what is recorded does not depend on which part is
    // to be redrawn.
    b = {std::max(b.x0, clip_.x0), std::max(b.y0, clip_.y0), std::min(b.x1, clip_.x1), std::min(b.y1, clip_.y1)};
    if (b.empty()) return;  // draws nothing
    // The clip decides pixels too: two calls can have equal bounds after cutting and still be cut
    // differently.
    digest.Add(clip_);
    // Added for every kind of item while an occluder is set, although only shapes skip its inside
    // when drawn.
    if (occluderR_ > 0) digest.Add(occluderX_).Add(occluderY_).Add(occluderR_);
    record_->push_back({b, digest.value()});
}

// Writes to the last item, so it must directly follow an Add that appended one. The reference
// stays valid because the loop grows only the band list.
void Painter::AddBands(Rgba8 c) {
    DrawnItem& item = record_->back();
    item.bandBegin = static_cast<std::uint32_t>(bands_->size());
    rasterizer_->ForEachBand([&](const Rasterizer::Band& band) {
        // Bands count from the clip's top because BeginShape gave the recording rasterizer the
        // clip, without the damage.
        const int top = clip_.y0 + band.index * Rasterizer::kBandRows;
        // Only the columns of this box are used; the rows come from the band's place, limited by
        // the item's bounds.
        PixelBox b = PixelsAround(band.x0, 0, band.x1, 0, 1);
        b = {std::max(b.x0, item.bounds.x0), std::max(top, item.bounds.y0), std::min(b.x1, item.bounds.x1),
             std::min(top + Rasterizer::kBandRows, item.bounds.y1)};
        if (b.empty()) return;
        Digest digest;
        digest.Add(band.digest).Add(c).Add(clip_);
        if (occluderR_ > 0) digest.Add(occluderX_).Add(occluderY_).Add(occluderR_);
        bands_->push_back({b, digest.value(), band.index});
    });
    // Taken from the list's growth because bands cut to nothing are not appended: 5 bands with 2
    // empty give a count of 3. The index kept in each band then tells which rows are meant.
    item.bandCount = static_cast<std::uint32_t>(bands_->size()) - item.bandBegin;
}

// False while recording, so the caller's own drawing is skipped in that pass by the same test that
// skips it outside the damage.
bool Painter::Item(PixelBox bounds, std::uint64_t digest) {
    if (record_) {
        Add(bounds, Digest().Add(digest));
        return false;
    }
    return !MissesBox(bounds);
}

void Painter::SetOccluder(float cx, float cy, float r) {
    occluderX_ = cx;
    occluderY_ = cy;
    // A disc with a NaN or infinite value counts as no occluder, so the rest of the code need only
    // test the radius.
    occluderR_ = r > 0 && std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) ? r : 0;
    // Forgets the cached row; otherwise a new disc would hide the old disc's pixels if the next
    // span fell on the same row.
    occludedRow_ = -1;
}

void Painter::ResetClip() { clip_ = {0, 0, frame_->width(), frame_->height()}; }

void Painter::SetClip(PixelBox c) {
    clip_ = {std::max(c.x0, 0), std::max(c.y0, 0), std::min(c.x1, frame_->width()), std::min(c.y1, frame_->height())};
    // A clip wholly right of a 1080-wide frame, from 1200 on, would end as 1200..1080. Closing it
    // to 1200..1200 keeps x1 >= x0 and makes it plainly empty.
    if (clip_.x1 < clip_.x0) clip_.x1 = clip_.x0;
    if (clip_.y1 < clip_.y0) clip_.y1 = clip_.y0;
}

void Painter::Span(int y, int x0, int x1, Rgba8 color, float coverage) {
    const std::uint32_t a = AlphaOf(static_cast<float>(color.a) * coverage + 0.5f);
    if (a == 0 || x1 <= x0) return;
    color = frame_->Stored(color);
    std::uint32_t* row = frame_->pixelRow(y);
    const std::uint32_t s = Opaque(color);
    if (a >= 255) {
        Frame::FillPixels(row + x0, static_cast<std::size_t>(x1 - x0), s);
        return;
    }
    int x = x0;
#if defined(__SSE2__)
    const auto ia = static_cast<std::int16_t>(255 - a);
    auto sa = [&](std::uint8_t channel) { return static_cast<std::int16_t>(channel * a + 128); };
    const __m128i ia16 = _mm_set1_epi16(ia);
    const __m128i sa16 = _mm_setr_epi16(sa(color.r), sa(color.g), sa(color.b), sa(255), sa(color.r), sa(color.g), sa(color.b), sa(255));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= x1; x += 4) {
        auto* p = reinterpret_cast<__m128i*>(row + x);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i lo = Blend8(_mm_unpacklo_epi8(d, zero), ia16, sa16);
        const __m128i hi = Blend8(_mm_unpackhi_epi8(d, zero), ia16, sa16);
        _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < x1; ++x) row[x] = BlendPixel(row[x], s, a);
}

bool DiscInterior(float cx, float cy, float r, int y, int& x0, int& x1) {
    r -= 1;
    // The row edge farther from the centre decides, so both corners of each pixel lie inside. For
    // cx = cy = 10, r = 6, y = 10: r becomes 5, dy is 1, half is about 4.9, and the pixels are
    // 6..13.
    const float dy = std::max(std::fabs(static_cast<float>(y) - cy), std::fabs(static_cast<float>(y + 1) - cy));
    if (!(r > 0) || !(dy < r)) return false;
    const float half = std::sqrt(r * r - dy * dy);
    const float lo = std::ceil(cx - half), hi = std::floor(cx + half);
    // The limits keep the casts within int. On false, x0 and x1 are left untouched.
    if (!(hi > lo) || !(lo > -1.0e8f) || !(hi < 1.0e8f)) return false;
    x0 = static_cast<int>(lo);
    x1 = static_cast<int>(hi);
    return true;
}

// The occluder's inside on row y, worked out once a row.
void Painter::OccludedRow(int y) {
    if (y == occludedRow_) return;
    occludedRow_ = y;
    // Equal ends mean that nothing is hidden on this row.
    if (!DiscInterior(occluderX_, occluderY_, occluderR_, y, occludedX0_, occludedX1_)) occludedX0_ = occludedX1_ = 0;
}

// The span less the occluder's inside on its row.
void Painter::OccludedSpan(int y, int x0, int x1, Rgba8 color, float coverage) {
    OccludedRow(y);
    if (occludedX1_ <= occludedX0_ || occludedX1_ <= x0 || occludedX0_ >= x1) {
        Span(y, x0, x1, color, coverage);
        return;
    }
    // A span 2..20 with 6..14 hidden leaves 2..6 and 14..20. Where the hidden part reaches past an
    // end, that piece has no width and Span drops it.
    Span(y, x0, std::max(x0, occludedX0_), color, coverage);
    Span(y, std::min(x1, occludedX1_), x1, color, coverage);
}

Rasterizer& Painter::BeginShape() {
    if (record_) {
        rasterizer_->ResetOutlineOnly(clip_, bands_ != nullptr);
    } else {
        // Only the damage is swept: the rasterizer gives each pixel in it the coverage it has
        // when the shape is drawn whole.
        rasterizer_->Reset(Effective());
        if (trace_) {
            if (tracing_) trace_->back() = {};  // the last shape begun was never filled
            else trace_->emplace_back();
            tracing_ = true;
            rasterizer_->CaptureOutline(&trace_->back().outline);
        }
    }
    return *rasterizer_;
}

void Painter::FillShape(engine::Color color) {
    const Rgba8 c = ToRgba8(color);
    if (tracing_) EndTrace(color, c.a != 0 && !clip_.empty() && !record_ && !Effective().empty());
    if (c.a == 0 || clip_.empty()) return;
    if (record_) {
        rasterizer_->Close();
        const std::size_t before = record_->size();
        Add(rasterizer_->outlineBounds(), Digest().Add(rasterizer_->outlineDigest()).Add(c));
        if (bands_ && record_->size() > before) AddBands(c);
        return;
    }
    Paint(c, [&](auto&& cells, auto&& run) { rasterizer_->Sweep(cells, run); });
}

void KeptSweep::Replay(PixelBox box, const auto& cells, const auto& run) const {
    const int from = std::max(box.y0, y0), to = std::min(box.y1, y0 + static_cast<int>(rowStart.size()) - 1);
    // A row whose pieces lie beside the box is passed over by its span alone; in a row, pieces
    // lie left to right and apart, and the row ends at the first past the box. A small box costs
    // by its own rows, not by the shape's pieces.
    for (int y = from; y < to; ++y) {
        const auto row = static_cast<std::size_t>(y - y0);
        if (rowSpan[row].x1 <= box.x0 || rowSpan[row].x0 >= box.x1) continue;
        const Piece* const end = pieces.data() + rowStart[row + 1];
        const Piece* p = pieces.data() + rowStart[row];
        while (p->x1 <= box.x0) ++p;  // the span says one reaches the box
        for (; p != end && p->x0 < box.x1; ++p) {
            if (p->cells >= 0) cells(y, p->x0, p->x1, coverage.data() + p->cells);
            else run(y, p->x0, p->x1, p->run);
        }
    }
}

namespace {
bool SamePoints(const KeptSweep& k, const engine::Vec2* points, std::size_t count) {
    return k.points.size() == count &&
           (count == 0 || std::memcmp(k.points.data(), points, count * sizeof(engine::Vec2)) == 0);
}
}  // namespace

// A shape drawn from the same outline in the same clip as the kept sweep is drawn from it;
// another is swept whole once and kept. A polygon's points (count of them, nullptr for other
// shapes) are kept too, with bounds, and compared as well as outline. False: sweep it as usual.
template <typename Build>
bool Painter::FromKept(std::uint64_t outline, const engine::Vec2* points, std::size_t count, PixelBox bounds,
                       engine::Color color, Build&& build) {
    if (!kept_ || record_ || trace_) return false;
    const Rgba8 c = ToRgba8(color);
    if (c.a == 0 || clip_.empty()) return true;
    KeptSweep& k = *kept_;
    const std::uint64_t key = Digest().Add(outline).Add(clip_).value();
    if (!(k.kept && k.key == key && SamePoints(k, points, count))) {
        k.points.assign(points, points + count);
        k.bounds = bounds;
        // Every pixel's coverage is what any clip gives it, so the sweep of the whole clip
        // serves every box of damage to come.
        rasterizer_->Reset(clip_);
        build(*rasterizer_);
        k.key = key;
        k.kept = true;
        k.y0 = clip_.y0;
        k.rowStart.clear();
        k.pieces.clear();
        k.coverage.clear();
        auto reach = [&](int y) {
            while (k.y0 + static_cast<int>(k.rowStart.size()) <= y)
                k.rowStart.push_back(static_cast<std::uint32_t>(k.pieces.size()));
        };
        rasterizer_->Sweep(
            [&](int y, int x0, int x1, const float* coverage) {
                reach(y);
                k.pieces.push_back({x0, x1, static_cast<int>(k.coverage.size()), 0});
                k.coverage.insert(k.coverage.end(), coverage, coverage + (x1 - x0));
            },
            [&](int y, int x0, int x1, float coverage) {
                reach(y);
                k.pieces.push_back({x0, x1, -1, coverage});
            });
        reach(clip_.y1);  // and the end of the last row
        k.rowSpan.clear();
        for (std::size_t r = 0; r + 1 < k.rowStart.size(); ++r) {
            k.rowSpan.push_back(k.rowStart[r] == k.rowStart[r + 1]
                                    ? KeptSweep::Span{0, 0}  // no pieces: meets no box
                                    : KeptSweep::Span{k.pieces[k.rowStart[r]].x0, k.pieces[k.rowStart[r + 1] - 1].x1});
        }
    }
    Paint(c, [&](auto&& cells, auto&& run) { k.Replay(Effective(), cells, run); });
    return true;
}

template <typename SweepFn>
void Painter::Paint(Rgba8 c, SweepFn&& sweep) {
    const PixelBox e = Effective();
    if (e.empty()) return;
    const Rgba8 stored = frame_->Stored(c);  // the runs' spans take c as it is
    const std::uint32_t s = Opaque(stored);
    const float alpha = static_cast<float>(c.a);
    // The pixels edges pass through, each blended by its own coverage.
#if defined(__SSE2__)
    const __m128i s16 = _mm_setr_epi16(stored.r, stored.g, stored.b, 255, stored.r, stored.g, stored.b, 255);
    const __m128i full = Kept(_mm_set1_epi16(255)), half = Kept(_mm_set1_epi16(128)), zero = _mm_setzero_si128();
    const __m128 alpha4 = _mm_set1_ps(alpha), half4 = Kept(_mm_set1_ps(0.5f));
#endif
    auto cells = [&](int y, int x0, int x1, const float* coverage) {
        const int from = std::max(x0, e.x0), to = std::min(x1, e.x1);
        std::uint32_t* row = frame_->pixelRow(y);
        // Blended whatever the alpha: by 255 the blend gives s, by 0 the pixel as it was, and
        // no branch guesses which.
        int x = from;
#if defined(__SSE2__)
        // Four at a time, each by its own alpha, as BlendPixel blends one (see BlendMask).
        for (; x + 4 <= to; x += 4) {
            const __m128 a4 = _mm_add_ps(_mm_mul_ps(alpha4, _mm_loadu_ps(coverage + (x - x0))), half4);
            const __m128i a32 = TruncateToInt4(a4);
            const __m128i a = _mm_packs_epi32(a32, a32);
            const __m128i pairs = _mm_unpacklo_epi16(a, a);
            const __m128i aLo = _mm_unpacklo_epi32(pairs, pairs), aHi = _mm_unpackhi_epi32(pairs, pairs);
            auto* p = reinterpret_cast<__m128i*>(row + x);
            const __m128i d = _mm_loadu_si128(p);
            const __m128i lo = Blend8(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, aLo),
                                      _mm_add_epi16(_mm_mullo_epi16(s16, aLo), half));
            const __m128i hi = Blend8(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, aHi),
                                      _mm_add_epi16(_mm_mullo_epi16(s16, aHi), half));
            _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < to; ++x) row[x] = BlendPixel(row[x], s, AlphaOf(alpha * coverage[x - x0] + 0.5f));
    };
    if (occluderR_ > 0) {
        sweep(
            [&](int y, int x0, int x1, const float* coverage) {
                // Edge pixels inside the occluder are skipped as runs are.
                OccludedRow(y);
                if (occludedX1_ <= occludedX0_) return cells(y, x0, x1, coverage);
                if (x0 < occludedX0_) cells(y, x0, std::min(x1, occludedX0_), coverage);
                if (x1 > occludedX1_) {
                    const int from = std::max(x0, occludedX1_);
                    cells(y, from, x1, coverage + (from - x0));
                }
            },
            [&](int y, int x0, int x1, float coverage) {
                OccludedSpan(y, std::max(x0, e.x0), std::min(x1, e.x1), c, coverage);
            });
        return;
    }
    // An opaque shape's inside (most of its pixels, in runs of all its rows) is stored straight.
    const bool opaque = c.a == 255;
    sweep(cells, [&](int y, int x0, int x1, float coverage) {
        const int from = std::max(x0, e.x0), to = std::min(x1, e.x1);
        if (opaque && coverage >= 1 && to > from) {
            Frame::FillPixels(frame_->pixelRow(y) + from, static_cast<std::size_t>(to - from), s);
            return;
        }
        Span(y, from, to, c, coverage);
    });
}

namespace {
// The pixels a box of floats can touch: one more each side than its rounding out.
PixelBox Around(float x0, float y0, float x1, float y1) { return PixelsAround(x0, y0, x1, y1, 1); }
}  // namespace

void Painter::FillRect(float x0, float y0, float x1, float y1, engine::Color color) {
    x0 = SnapToGrid(x0), y0 = SnapToGrid(y0), x1 = SnapToGrid(x1), y1 = SnapToGrid(y1);
    // Written so that a NaN corner is refused along with an empty or reversed box.
    if (!(x1 > x0 && y1 > y0)) return;
    // Recorded from its numbers without building an outline, so the item has no bands.
    if (record_) {
        if (const Rgba8 c = ToRgba8(color); c.a) {
            // The leading 1 marks the kind of call; the other kinds use 2 to 5, so equal numbers
            // in different calls are hashed apart.
            Add(Around(x0, y0, x1, y1), Digest().Add(std::uint64_t{1}).Add(x0).Add(y0).Add(x1).Add(y1).Add(c));
        }
        return;
    }
    // Tested before BeginShape, so a rectangle outside the damage costs no outline and leaves no
    // entry in the trace.
    if (MissesBox(Around(x0, y0, x1, y1))) return;
    BeginShape().AddRect(x0, y0, x1, y1);
    FillShape(color);
}

void Painter::FillRoundedRect(float x0, float y0, float x1, float y1, float radius, engine::Color color) {
    x0 = SnapToGrid(x0), y0 = SnapToGrid(y0), x1 = SnapToGrid(x1), y1 = SnapToGrid(y1), radius = SnapToGrid(radius);
    if (!(x1 > x0 && y1 > y0)) return;
    if (record_) {
        if (const Rgba8 c = ToRgba8(color); c.a) {
            Add(Around(x0, y0, x1, y1), Digest().Add(std::uint64_t{2}).Add(x0).Add(y0).Add(x1).Add(y1).Add(radius).Add(c));
        }
        return;
    }
    if (MissesBox(Around(x0, y0, x1, y1))) return;
    BeginShape().AddRoundedRect(x0, y0, x1, y1, radius);
    FillShape(color);
}

void Painter::FillEllipse(float cx, float cy, float rx, float ry, engine::Color color, float angle) {
    // Snapped first, so an ellipse that moves less than the grid keeps its digest and its points.
    cx = SnapToGrid(cx), cy = SnapToGrid(cy), rx = SnapToGrid(rx), ry = SnapToGrid(ry);
    if (record_) {
        const Rgba8 c = ToRgba8(color);
        if (!(rx > 0 && ry > 0) || !c.a) return;
        const float r = std::max(rx, ry) * 1.02f + 1;  // the polygon's corners lie a little outside
        Add(Around(cx - r, cy - r, cx + r, cy + r), Digest().Add(std::uint64_t{3}).Add(cx).Add(cy).Add(rx).Add(ry).Add(angle).Add(c));
        return;
    }
    if (const float r = std::max(rx, ry) * 1.02f + 1; MissesBox(Around(cx - r, cy - r, cx + r, cy + r))) return;
    const std::uint64_t outline = kept_ ? Digest().Add(std::uint64_t{3}).Add(cx).Add(cy).Add(rx).Add(ry).Add(angle).value()
                                        : 0;
    if (FromKept(outline, nullptr, 0, {}, color, [&](Rasterizer& r) { r.AddEllipse(cx, cy, rx, ry, angle); })) return;
    BeginShape().AddEllipse(cx, cy, rx, ry, angle);
    FillShape(color);
}

void Painter::FillPolygon(const engine::Vec2* points, std::size_t count, engine::Color color) {
    if (!record_ && count > 0) {
        // A polygon kept as it was (a lid that stayed put, drawn again in each box of damage)
        // takes its box from what was kept.
        PixelBox bounds;
        if (kept_ && kept_->kept && SamePoints(*kept_, points, count)) {
            bounds = kept_->bounds;
        } else {
            float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
            for (std::size_t i = 1; i < count; ++i) {
                x0 = std::min(x0, points[i].x), x1 = std::max(x1, points[i].x);
                y0 = std::min(y0, points[i].y), y1 = std::max(y1, points[i].y);
            }
            bounds = Around(x0, y0, x1, y1);
        }
        if (MissesBox(bounds)) return;
        if (kept_ && FromKept(6, points, count, bounds, color, [&](Rasterizer& r) { r.AddPolygon(points, count); })) return;
    }
    BeginShape().AddPolygon(points, count);
    FillShape(color);
}

void Painter::BlendMask(const std::uint8_t* mask, int width, int height, int pitch, int x, int y,
                        engine::Color color) {
    const Rgba8 c = ToRgba8(color);
    if (c.a == 0) return;
    if (record_) {
        Digest d;
        d.Add(std::uint64_t{4}).Add(static_cast<std::uint64_t>(width)).Add(static_cast<std::uint64_t>(height)).Add(c);
        for (int row = 0; row < height; ++row) d.AddBytes(mask + static_cast<std::ptrdiff_t>(row) * pitch, static_cast<std::size_t>(width));
        Add({x, y, x + width, y + height}, d);
        return;
    }
    const PixelBox e = Effective();
    const int x0 = std::max(x, e.x0), x1 = std::min(x + width, e.x1);
    const int y0 = std::max(y, e.y0), y1 = std::min(y + height, e.y1);
    const Rgba8 stored = frame_->Stored(c);
    const std::uint32_t s = Opaque(stored);
    const std::uint32_t ca = c.a;
#if defined(__SSE2__)
    const __m128i ca16 = _mm_set1_epi16(static_cast<std::int16_t>(ca));
    const __m128i s16 = _mm_setr_epi16(stored.r, stored.g, stored.b, 255, stored.r, stored.g, stored.b, 255);
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
#endif
    for (int py = y0; py < y1; ++py) {
        const std::uint8_t* m = mask + static_cast<std::ptrdiff_t>(py - y) * pitch - x;
        std::uint32_t* row = frame_->pixelRow(py);
        int px = x0;
#if defined(__SSE2__)
        // A blend by alpha 0 gives the pixel back unchanged, so the wide loop needs no test.
        for (; px + 4 <= x1; px += 4) {
            const __m128i a = MaskAlpha4(m + px, ca16);
            const __m128i pairs = _mm_unpacklo_epi16(a, a);
            const __m128i aLo = _mm_unpacklo_epi32(pairs, pairs), aHi = _mm_unpackhi_epi32(pairs, pairs);
            auto* p = reinterpret_cast<__m128i*>(row + px);
            const __m128i d = _mm_loadu_si128(p);
            const __m128i lo = Blend8(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, aLo), _mm_add_epi16(_mm_mullo_epi16(s16, aLo), half));
            const __m128i hi = Blend8(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, aHi), _mm_add_epi16(_mm_mullo_epi16(s16, aHi), half));
            _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
        }
#endif
        for (; px < x1; ++px) {
            const std::uint32_t a = (m[px] * ca + 127) / 255;
            if (a) row[px] = BlendPixel(row[px], s, a);
        }
    }
}

void Painter::DrawImage(const Frame& image, float x0, float y0, float x1, float y1, engine::Color tint) {
    if (image.empty() || !(x1 > x0 && y1 > y0)) return;
    if (record_) {
        Add(Around(x0, y0, x1, y1), Digest()
                                        .Add(std::uint64_t{5})
                                        .Add(&image)
                                        .Add(static_cast<std::uint64_t>(image.width()))
                                        .Add(static_cast<std::uint64_t>(image.height()))
                                        .Add(x0).Add(y0).Add(x1).Add(y1).Add(tint));
        return;
    }
    const PixelBox box = Effective();  // the damage as well as the clip
    // Clamped as floats first: a picture placed far off the frame must not overflow the casts.
    auto within = [](float v, int lo, int hi) { return std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)); };
    const int px0 = static_cast<int>(std::floor(within(x0, box.x0, box.x1)));
    const int px1 = static_cast<int>(std::ceil(within(x1, box.x0, box.x1)));
    const int py0 = static_cast<int>(std::floor(within(y0, box.y0, box.y1)));
    const int py1 = static_cast<int>(std::ceil(within(y1, box.y0, box.y1)));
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
                const Rgba8 p = image.Stored(Frame::Unpack(texels[k]));
                const float wa = weights[k] * static_cast<float>(p.a);
                r += wa * static_cast<float>(p.r);
                g += wa * static_cast<float>(p.g);
                b += wa * static_cast<float>(p.b);
                a += wa;
            }
            if (!(a > 0)) continue;
            const Rgba8 c{Byte(r / a * tr / 255.0f), Byte(g / a * tg / 255.0f), Byte(b / a * tb / 255.0f), 255};
            const auto alpha = static_cast<std::uint32_t>(a * ta * cx * cy + 0.5f);
            if (alpha) row[x] = BlendPixel(row[x], Frame::Pack(frame_->Stored(c)), std::min<std::uint32_t>(alpha, 255));
        }
    }
}

}  // namespace render
