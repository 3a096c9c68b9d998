#include "render/Painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

using engine::Color;
using engine::Vec2;
using render::Frame;
using render::Painter;
using render::Rasterizer;
using render::Rgba8;

constexpr float kPi = 3.14159265f;

// Area drawn in white on black: the sum of coverage.
double InkArea(const Frame& f) {
    // Reads only red, so it holds for white ink on a black frame, where a pixel covered by half
    // adds about 0.5.
    double sum = 0;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) sum += f.At(x, y).r / 255.0;
    return sum;
}

TEST(Painter, CoverageAddsUpToTheShapesArea) {
    struct Case {
        const char* what;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*draw)(Painter&);
        double area;
    } cases[] = {
        {"rectangle at fractional corners", [](Painter& p) { p.FillRect(10.25f, 20.5f, 50.75f, 40.25f, {1, 1, 1, 1}); },
         40.5 * 19.75},
        {"triangle",
         [](Painter& p) {
             const Vec2 t[] = {{10, 10}, {90, 10}, {10, 70}};
             p.FillPolygon(t, 3, {1, 1, 1, 1});
         },
         2400},
        {"circle", [](Painter& p) { p.FillEllipse(50.3f, 50.6f, 30.3f, 30.3f, {1, 1, 1, 1}); }, kPi * 30.3 * 30.3},
        {"turned ellipse", [](Painter& p) { p.FillEllipse(50, 50, 40, 15, {1, 1, 1, 1}, 0.6f); }, kPi * 40 * 15},
        {"rounded rectangle", [](Painter& p) { p.FillRoundedRect(10, 10, 90, 60, 12, {1, 1, 1, 1}); },
         80.0 * 50 - (4 - kPi) * 144},
        {"rectangle ending in the frame's last column", [](Painter& p) { p.FillRect(10, 10.5f, 99.6f, 50.25f, {1, 1, 1, 1}); },
         89.6 * 39.75},
        {"steep edge through the last two columns",
         [](Painter& p) {
             // Base 49.9 and height 90 give 2245.5. The right edge crosses from column 98 into
             // column 99 on its way down.
             const Vec2 t[] = {{98.3f, 5}, {99.9f, 95}, {50, 95}};
             p.FillPolygon(t, 3, {1, 1, 1, 1});
         },
         2245.5},
        {"circle half off the frame", [](Painter& p) { p.FillEllipse(0, 50, 20, 20, {1, 1, 1, 1}); }, kPi * 400 / 2},
        {"circle off the right and bottom corner", [](Painter& p) { p.FillEllipse(100, 100, 20, 20, {1, 1, 1, 1}); },
         kPi * 400 / 4},
        {"overlapping squares count once",
         [](Painter& p) {
             // Both squares go into one shape, so the 20 by 20 overlap is filled once: 3200 - 400
             // = 2800.
             auto& r = p.BeginShape();
             r.AddRect(10, 10, 50, 50);
             r.AddRect(30, 30, 70, 70);
             p.FillShape({1, 1, 1, 1});
         },
         2 * 1600.0 - 400},
        {"a hole wound the other way",
         [](Painter& p) {
             auto& r = p.BeginShape();
             r.AddRect(10, 10, 90, 90);
             // These corners run in the opposite direction to AddRect's, so the windings cancel
             // and the inside stays empty.
             const Vec2 hole[] = {{30, 30}, {30, 70}, {70, 70}, {70, 30}};
             r.AddPolygon(hole, 4);
             p.FillShape({1, 1, 1, 1});
         },
         6400.0 - 1600},
    };
    for (const auto& c : cases) {
        Frame f(100, 100);
        f.Clear({0, 0, 0, 255});
        Painter p(f);
        c.draw(p);
        // Allows 0.2 per cent and one pixel for coverage being rounded per pixel: 5.8 for the
        // triangle of 2400.
        EXPECT_NEAR(InkArea(f), c.area, c.area * 0.002 + 1.0) << c.what;
    }
}

TEST(Painter, EdgesAreSmoothAndClipIsHonoured) {
    Frame f(100, 100);
    f.Clear({0, 0, 0, 255});
    Painter p(f);
    // The right and bottom bounds are exclusive: column 59 is drawn and column 60 is not.
    p.SetClip({20, 20, 60, 60});
    p.FillEllipse(50, 50, 35, 35, {1, 1, 1, 1});
    int partial = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const int v = f.At(x, y).r;
            const bool inside = x >= 20 && x < 60 && y >= 20 && y < 60;
            if (!inside) {
                ASSERT_EQ(v, 0) << "outside the clip at " << x << ", " << y;
            }
            if (v > 0 && v < 255) ++partial;
        }
    }
    EXPECT_GT(partial, 10) << "the circle's edge inside the clip is anti-aliased";
    // About 13 pixels from the centre of a circle of radius 35, so its coverage is full.
    EXPECT_EQ(f.At(59, 59).r, 255) << "inside the circle, at the clip's last pixel";
}

// A shape with points far off the frame (as a view zoomed in on part of it gives) draws what
// lies on the frame as the same shape with nearer points on the same edges; points too far
// for floats draw nothing wrong and nothing undefined.
TEST(Painter, FarOffPointsKeepTheirEdgesOnTheFrame) {
    auto draw = [](std::vector<Vec2> points) {
        Frame f(64, 64);
        f.Clear({0, 0, 0, 255});
        Painter p(f);
        p.FillPolygon(points.data(), points.size(), {1, 1, 1, 1});
        return f;
    };
    // Both edges from the far point, cut off a little right of the frame instead.
    const Frame near = draw({{2, 2}, {2002, 101.9999f}, {2002, 159.9941f}, {2, 60}});
    // Both edges rise by about 0.05 per pixel, so 2000 pixels further right they are near 102 and
    // 160, the points used for the nearer shape.
    const Frame far = draw({{2, 2}, {2e7f, 1e6f}, {2, 60}});
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) worst = std::max(worst, std::abs(near.At(x, y).r - far.At(x, y).r));
    EXPECT_LE(worst, 2);
    // Two empty frames would agree as well, so this makes sure that something was drawn.
    EXPECT_GT(InkArea(far), 100.0);

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // 3e38 is close to the largest float, about 3.4e38, so multiplying it by 2 already overflows
    // to infinity.
    for (const Vec2 odd : {Vec2{3e38f, 1e-38f}, Vec2{-3e38f, 3e38f}, Vec2{inf, 10}, Vec2{nan, 10}}) {
        const Frame f = draw({{2, 2}, odd, {2, 60}, {30, 30}});
        EXPECT_LE(InkArea(f), 64.0 * 64.0);
    }
}

TEST(Painter, BlendsByAlphaAndStretchesPictures) {
    Frame f(100, 100);
    f.Clear({0, 0, 0, 255});
    Painter p(f);
    p.FillRect(0, 0, 100, 100, {1, 0.5f, 0, 0.5f});
    // Half of 255 is 127.5 and rounds to 128; half of 127.5 is 63.75 and rounds to 64. The frame
    // stays opaque.
    EXPECT_EQ(f.At(50, 50), (Rgba8{128, 64, 0, 255}));

    Frame picture(2, 2);
    picture.Set(0, 0, {255, 0, 0, 255});
    picture.Set(1, 0, {0, 255, 0, 255});
    picture.Set(0, 1, {0, 0, 255, 255});
    picture.Set(1, 1, {255, 255, 255, 0});  // transparent corner
    f.Clear({0, 0, 0, 255});
    p.DrawImage(picture, 0, 0, 100, 100, {1, 1, 1, 1});
    // Each picture pixel covers 50 by 50 frame pixels. The samples lie 5 pixels from the corners,
    // away from the borders between the four.
    EXPECT_EQ(f.At(5, 5), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(f.At(95, 5), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(f.At(5, 95), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(f.At(95, 95), (Rgba8{0, 0, 0, 255})) << "transparent lets the frame show";
}

// The one-pixel blend is d + (s - d) * a / 255 on each channel, rounded, for every alpha and
// every pair of channel values; the four channels of a pixel never spill into each other.
TEST(Painter, ThePixelBlendRoundsEachChannelOnItsOwn) {
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t dv = 0; dv < 256; ++dv) {
            for (std::uint32_t sv = 0; sv < 256; ++sv) {
                const std::uint32_t d[4] = {dv, 255 - dv, dv ^ 0x5Au, (dv * 7) & 255};
                const std::uint32_t s[4] = {sv, (sv * 3) & 255, 255 - sv, sv ^ 0xA5u};
                const Rgba8 got = Frame::Unpack(
                    render::BlendPixel(Frame::Pack({static_cast<std::uint8_t>(d[0]), static_cast<std::uint8_t>(d[1]),
                                                    static_cast<std::uint8_t>(d[2]), static_cast<std::uint8_t>(d[3])}),
                                       Frame::Pack({static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]),
                                                    static_cast<std::uint8_t>(s[2]), static_cast<std::uint8_t>(s[3])}),
                                       a));
                const std::uint8_t channels[4] = {got.r, got.g, got.b, got.a};
                for (int i = 0; i < 4; ++i) {
                    const std::uint32_t want = (d[i] * (255 - a) + s[i] * a + 127) / 255;
                    ASSERT_EQ(channels[i], want) << "alpha " << a << " channel " << i << " from " << d[i] << " to " << s[i];
                }
            }
        }
    }
}

// The wide blend loops against the one-pixel blend, for every alpha, at every start and length
// (so each tail is taken), over pixels of every kind.
TEST(Painter, WideBlendsGiveThePixelBlendExactly) {
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    Frame f(64, 1), reference(64, 1);
    const Rgba8 colour{200, 30, 140, 255};
    const std::uint32_t s = Frame::Pack(colour);
    for (int a = 1; a < 255; ++a) {
        for (int length : {1, 3, 4, 5, 17, 60}) {
            for (int x = 0; x < 64; ++x) f.Set(x, 0, Frame::Unpack(next()));
            reference = f;
            Painter p(f);
            const int x0 = a % 4;
            p.Span(0, x0, x0 + length, colour, static_cast<float>(a) / 255.0f);
            const auto alpha = static_cast<std::uint32_t>(255.0f * (static_cast<float>(a) / 255.0f) + 0.5f);
            for (int x = 0; x < 64; ++x) {
                const std::uint32_t d = Frame::Pack(reference.At(x, 0));
                const std::uint32_t want = x >= x0 && x < x0 + length ? render::BlendPixel(d, s, alpha) : d;
                ASSERT_EQ(Frame::Pack(f.At(x, 0)), want) << "alpha " << a << " length " << length << " x " << x;
            }
        }
    }
    // A glyph mask: every mask value with a colour of partial alpha.
    std::uint8_t mask[256];
    for (int i = 0; i < 256; ++i) mask[i] = static_cast<std::uint8_t>(i);
    Frame g(256, 1);
    for (int x = 0; x < 256; ++x) g.Set(x, 0, Frame::Unpack(next()));
    const Frame before = g;
    Painter p(g);
    p.BlendMask(mask, 255, 1, 255, 1, 0, {0.2f, 0.9f, 0.4f, 0.8f});
    const Rgba8 c = render::ToRgba8({0.2f, 0.9f, 0.4f, 0.8f});
    for (int x = 0; x < 256; ++x) {
        const std::uint32_t d = Frame::Pack(before.At(x, 0));
        const std::uint32_t a = x >= 1 ? (mask[x - 1] * static_cast<std::uint32_t>(c.a) + 127) / 255 : 0;
        const std::uint32_t want = a ? render::BlendPixel(d, Frame::Pack({c.r, c.g, c.b, 255}), a) : d;
        ASSERT_EQ(Frame::Pack(g.At(x, 0)), want) << "mask value " << x - 1;
    }
    // A shape's edge cells: a shallow edge crosses every column of the row, each pixel blended by
    // its own coverage as the rasterizer gives it.
    for (const float shapeAlpha : {1.0f, 0.8f}) {
        const Vec2 wedge[] = {{0, 0}, {256, 1}, {0, 1}};
        Frame h(256, 1);
        for (int x = 0; x < 256; ++x) h.Set(x, 0, Frame::Unpack(next()));
        const Frame under = h;
        Painter q(h);
        q.FillPolygon(wedge, 3, {0.7f, 0.1f, 0.5f, shapeAlpha});
        std::vector<float> coverage(256, 0.0f);
        Rasterizer r;
        r.Reset({0, 0, 256, 1});
        r.AddPolygon(wedge, 3);
        int cellCount = 0;
        r.Sweep(
            [&](int, int x0, int x1, const float* cov) {
                for (int x = x0; x < x1; ++x) coverage[static_cast<std::size_t>(x)] = cov[x - x0], ++cellCount;
            },
            [&](int, int x0, int x1, float cov) {
                for (int x = x0; x < x1; ++x) coverage[static_cast<std::size_t>(x)] = cov;
            });
        ASSERT_GT(cellCount, 250);
        const Rgba8 wc = render::ToRgba8({0.7f, 0.1f, 0.5f, shapeAlpha});
        for (int x = 0; x < 256; ++x) {
            const auto a = static_cast<std::uint32_t>(static_cast<float>(wc.a) * coverage[static_cast<std::size_t>(x)] + 0.5f);
            const std::uint32_t want = render::BlendPixel(Frame::Pack(under.At(x, 0)), Frame::Pack({wc.r, wc.g, wc.b, 255}),
                                                          a);
            ASSERT_EQ(Frame::Pack(h.At(x, 0)), want) << "alpha " << shapeAlpha << " x " << x;
        }
    }
}

// A shape under an opaque disc that is drawn later may skip the disc's inside: the frame ends up
// the same to the last bit, edge pixels of the disc included.
TEST(Painter, AShapeUnderAnOpaqueDiscLooksTheSameWhenItsInsideIsSkipped) {
    for (float r : {6.3f, 40.0f, 97.5f}) {
        Frame a(220, 220), b(220, 220);
        a.Clear({10, 20, 30, 255});
        b.Clear({10, 20, 30, 255});
        for (Frame* f : {&a, &b}) {
            Painter p(*f);
            // Only one of the two frames is told about the disc to come; the drawing is otherwise
            // the same.
            if (f == &b) p.SetOccluder(110.4f, 108.7f, r);
            p.FillEllipse(112, 104, r * 1.1f, r * 0.9f, {0.9f, 0.1f, 0.1f, 1});
            p.FillEllipse(100, 120, r * 0.8f, r * 1.05f, {0.1f, 0.9f, 0.1f, 0.6f});
            // Withdrawn before the disc itself is drawn, or its own inside would be skipped as
            // well.
            p.SetOccluder(0, 0, 0);
            p.FillEllipse(110.4f, 108.7f, r, r, {1, 1, 1, 1});
        }
        EXPECT_EQ(std::memcmp(a.bytes(), b.bytes(), a.byteCount()), 0) << "radius " << r;
    }
}

// Drawn in pieces (a box of damage at a time, the rest left as it was) a frame comes out as it
// does drawn whole, to the bit: also when the boxes cut through shallow edges that cross many
// columns in a row, shapes reaching past the frame's left edge and overlapping contours, whose
// cover left of a box must add up there as it does along the whole row; and when each shape is
// drawn from the sweep it kept in an earlier box (also one kept in a clip of its own).
TEST(Painter, DrawingBoxByBoxMatchesDrawingWhole) {
    // kept: a sweep kept per shape (drawn again from it from the second box on), or none.
    auto draw = [](Painter& p, render::KeptSweep* kept = nullptr) {
        const Vec2 t[] = {{3.3f, 5.1f}, {180.7f, 40.2f}, {60.2f, 170.9f}};
        p.KeepSweeps(kept);
        p.FillPolygon(t, 3, {0.8f, 0.3f, 0.1f, 0.7f});
        p.KeepSweeps(kept ? kept + 1 : nullptr);
        p.FillEllipse(90.5f, 95.25f, 70.3f, 40.1f, {0.1f, 0.5f, 0.9f, 0.8f}, 0.4f);
        p.FillRoundedRect(20.5f, 120.2f, 170.1f, 190.7f, 14, {1, 1, 1, 0.5f});
        const Vec2 sliver[] = {{-250.3f, 60.1f}, {199.6f, 63.7f}, {199.9f, 64.4f}, {-40.7f, 75.9f}};
        p.KeepSweeps(kept ? kept + 2 : nullptr);
        p.FillPolygon(sliver, 4, {0.9f, 0.9f, 0.2f, 0.9f});
        // Kept in a clip of its own: its rows begin below the frame's and its columns right of them.
        const Vec2 wedge[] = {{120.2f, 20.6f}, {196.4f, 150.3f}, {101.9f, 188.1f}};
        p.KeepSweeps(kept ? kept + 3 : nullptr);
        p.SetClip({7, 37, 193, 171});
        p.FillPolygon(wedge, 3, {0.2f, 0.7f, 0.7f, 0.75f});
        p.ResetClip();
        p.KeepSweeps(nullptr);
        Rasterizer& twice = p.BeginShape();  // two contours the same way round: winding 2 inside both
        twice.AddEllipse(-30.2f, 140.6f, 120.4f, 30.3f, 0.05f);
        twice.AddEllipse(60.7f, 150.1f, 90.9f, 25.5f, -0.1f);
        p.FillShape({0.3f, 0.9f, 0.4f, 0.6f});
    };
    Frame whole(200, 200);
    whole.Clear({0, 0, 0, 255});
    Painter w(whole);
    draw(w);
    using render::PixelBox;
    auto grid = [](int across, int down) {
        std::vector<PixelBox> boxes;
        for (int i = 0; i < across; ++i)
            for (int j = 0; j < down; ++j)
                boxes.push_back({200 * i / across, 200 * j / down, 200 * (i + 1) / across, 200 * (j + 1) / down});
        return boxes;
    };
    std::vector<PixelBox> strips;  // columns 1 to 7 wide
    for (int x = 0, wide = 1; x < 200; x += wide, wide = wide % 7 + 1)
        strips.push_back({x, 0, std::min(x + wide, 200), 200});
    const std::vector<std::pair<const char*, std::vector<PixelBox>>> cases = {
        {"quarters", {{0, 0, 73, 61}, {73, 0, 200, 61}, {0, 61, 131, 200}, {131, 61, 200, 200}}},
        {"narrow strips", strips},
        {"a grid of 13 by 17", grid(13, 17)},
    };
    for (const bool keep : {false, true}) {
        for (const auto& [name, boxes] : cases) {
            Frame pieces(200, 200);
            pieces.Clear({0, 0, 0, 255});
            Painter p(pieces);
            render::KeptSweep kept[4];
            for (PixelBox box : boxes) {
                p.SetDamage(box);
                draw(p, keep ? kept : nullptr);
            }
            EXPECT_EQ(std::memcmp(whole.bytes(), pieces.bytes(), whole.byteCount()), 0)
                << name << (keep ? ", from kept sweeps" : "");
        }
    }
}

TEST(Frame, RefusesSizesItCannotHold) {
    std::string why;
    Frame f(10, 10);
    EXPECT_FALSE(f.Resize(0, 100, &why));
    EXPECT_NE(why.find("0 x 100"), std::string::npos) << why;
    // A refused size leaves the frame empty; it does not keep its old 10 by 10.
    EXPECT_TRUE(f.empty());
    // 10,000,000,000 pixels, more than 32 bits can count.
    EXPECT_FALSE(f.Resize(100000, 100000, &why));
    // A frame that has refused a size can still take a valid one afterwards.
    EXPECT_TRUE(f.Resize(1080, 2340));
    // A frame made without a size is 1080 by 2340, not empty.
    EXPECT_EQ(Frame().width(), 1080);
    EXPECT_EQ(Frame().height(), 2340);
}

}  // namespace
