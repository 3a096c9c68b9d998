#include "render/Painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::Color;
using engine::Vec2;
using render::Frame;
using render::Painter;
using render::Rgba8;

constexpr float kPi = 3.14159265f;

// Area drawn in white on black: the sum of coverage.
double InkArea(const Frame& f) {
    double sum = 0;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) sum += f.At(x, y).r / 255.0;
    return sum;
}

TEST(Painter, CoverageAddsUpToTheShapesArea) {
    struct Case {
        const char* what;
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
        {"circle half off the frame", [](Painter& p) { p.FillEllipse(0, 50, 20, 20, {1, 1, 1, 1}); }, kPi * 400 / 2},
        {"circle off the right and bottom corner", [](Painter& p) { p.FillEllipse(100, 100, 20, 20, {1, 1, 1, 1}); },
         kPi * 400 / 4},
        {"overlapping squares count once",
         [](Painter& p) {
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
        EXPECT_NEAR(InkArea(f), c.area, c.area * 0.002 + 1.0) << c.what;
    }
}

TEST(Painter, EdgesAreSmoothAndClipIsHonoured) {
    Frame f(100, 100);
    f.Clear({0, 0, 0, 255});
    Painter p(f);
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
    EXPECT_EQ(f.At(59, 59).r, 255) << "inside the circle, at the clip's last pixel";
}

TEST(Painter, BlendsByAlphaAndStretchesPictures) {
    Frame f(100, 100);
    f.Clear({0, 0, 0, 255});
    Painter p(f);
    p.FillRect(0, 0, 100, 100, {1, 0.5f, 0, 0.5f});
    EXPECT_EQ(f.At(50, 50), (Rgba8{128, 64, 0, 255}));

    Frame picture(2, 2);
    picture.Set(0, 0, {255, 0, 0, 255});
    picture.Set(1, 0, {0, 255, 0, 255});
    picture.Set(0, 1, {0, 0, 255, 255});
    picture.Set(1, 1, {255, 255, 255, 0});  // transparent corner
    f.Clear({0, 0, 0, 255});
    p.DrawImage(picture, 0, 0, 100, 100, {1, 1, 1, 1});
    EXPECT_EQ(f.At(5, 5), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(f.At(95, 5), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(f.At(5, 95), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(f.At(95, 95), (Rgba8{0, 0, 0, 255})) << "transparent lets the frame show";
}

TEST(Frame, RefusesSizesItCannotHold) {
    std::string why;
    Frame f(10, 10);
    EXPECT_FALSE(f.Resize(0, 100, &why));
    EXPECT_NE(why.find("0 x 100"), std::string::npos) << why;
    EXPECT_TRUE(f.empty());
    EXPECT_FALSE(f.Resize(100000, 100000, &why));
    EXPECT_TRUE(f.Resize(1080, 2340));
    EXPECT_EQ(Frame().width(), 1080);
    EXPECT_EQ(Frame().height(), 2340);
}

}  // namespace
