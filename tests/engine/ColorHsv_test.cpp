/*
 * Checks the conversions between RGB and HSV, where hue, saturation and value are all fractions
 * from 0 to 1. One table drives both directions, so a row must hold from colour to HSV and back
 * again; a second test covers the ends of the ranges.
 */
#include "engine/ColorHsv.h"

#include <gtest/gtest.h>

namespace {

using engine::Color;
using engine::Hsv;

struct HsvCase {
    Color rgb;
    Hsv hsv;
};

TEST(ColorHsv, ConvertsBothWaysInTheHexconeModel) {
    const HsvCase cases[] = {
        {{1, 0, 0}, {0, 1, 1}},
        {{0, 1, 0}, {1.0f / 3, 1, 1}},
        {{0, 0, 1}, {2.0f / 3, 1, 1}},
        {{1, 1, 0}, {1.0f / 6, 1, 1}},
        {{1, 0, 1}, {5.0f / 6, 1, 1}},
        {{0.5f, 0.25f, 0.25f}, {0, 0.5f, 0.5f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0.4f, 0.4f, 0.4f}, {0, 0, 0.4f}},  // a grey has hue 0
        {{1, 1, 1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const Hsv hsv = engine::RGBToHSV(c.rgb);
        EXPECT_NEAR(hsv.h, c.hsv.h, 1e-6) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
        EXPECT_NEAR(hsv.s, c.hsv.s, 1e-6) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
        EXPECT_NEAR(hsv.v, c.hsv.v, 1e-6) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
        const Color back = engine::HSVToRGB(c.hsv.h, c.hsv.s, c.hsv.v);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-6);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-6);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-6);
        EXPECT_EQ(back.a, 1);
    }
}

TEST(ColorHsv, HueOneIsRedAgainAndOutOfRangeInputsAreClamped) {
    EXPECT_EQ(engine::HSVToRGB(1, 1, 1), Color(1, 0, 0, 1));
    // Hue -0.5 is clamped to 0, not wrapped to 0.5, which would give cyan; saturation 2 and value
    // 3 come down to 1.
    EXPECT_EQ(engine::HSVToRGB(-0.5f, 2, 3), Color(1, 0, 0, 1));
    // The hexcone formula gives -0.0001 / 6 here, which is wrapped up by 1 to about 0.99998.
    const Hsv h = engine::RGBToHSV({1, 0, 0.0001f});  // just below red going round the wheel
    EXPECT_GT(h.h, 0.99f);
    EXPECT_LT(h.h, 1.0f);
}

}  // namespace
