/*
 * Feeds one OrientationHysteresis a sequence of gravity readings and checks the orientation after
 * each. The steps share the object, so each result depends on the ones before it and their order
 * matters.
 */
#include "platform/linux/OrientationHysteresis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using engine::ScreenOrientation;
using platform::linuxbackend::OrientationHysteresis;

// Held up in the screen's plane, turned `degrees` clockwise from upright (gravity along -y).
engine::Vec3 Turned(double degrees, float inPlane = 1) {
    const double r = degrees * std::numbers::pi / 180.0;
    // inPlane is the share of gravity in the screen's plane; z takes the rest so the length stays
    // 1. For 0.2, z is about -0.98, nearly flat.
    return {static_cast<float>(std::sin(r)) * inPlane, static_cast<float>(-std::cos(r)) * inPlane,
            -std::sqrt(std::max(0.0f, 1 - inPlane * inPlane))};
}

TEST(OrientationHysteresis, TurnsOnlyWellPastTheBoundary) {
    struct Step {
        std::optional<engine::Vec3> reading;
        ScreenOrientation expected;
        const char* what;
    };
    // From Portrait, 55 degrees must hold and 62 must turn, so the margin past 45 lies between 10
    // and 17 degrees. After an unknown reading no margin applies: 50 is nearer to 90 than to 0.
    const Step steps[] = {
        {Turned(0, 0.2f), ScreenOrientation::Unknown, "flat from the start: nothing to go by"},
        {Turned(0), ScreenOrientation::Portrait, "upright"},
        {Turned(55), ScreenOrientation::Portrait, "past 45 degrees, within the margin"},
        {Turned(62), ScreenOrientation::LandscapeRight, "well past: left edge up"},
        {Turned(40), ScreenOrientation::LandscapeRight, "back across 45, within the margin"},
        {Turned(90, 0.3f), ScreenOrientation::LandscapeRight, "laid flat keeps it"},
        {Turned(-10, 0.3f), ScreenOrientation::LandscapeRight, "turned while flat keeps it"},
        {Turned(20), ScreenOrientation::Portrait, "upright again"},
        {Turned(-70), ScreenOrientation::LandscapeLeft, "right edge up"},
        {Turned(-170), ScreenOrientation::PortraitUpsideDown, "upside down"},
        {Turned(130), ScreenOrientation::PortraitUpsideDown, "past 135, within the margin"},
        {Turned(115), ScreenOrientation::LandscapeRight, "well past"},
        {std::nullopt, ScreenOrientation::Unknown, "no reading: no orientation, not the old one"},
        {Turned(50), ScreenOrientation::LandscapeRight, "after unknown, the nearest quarter at once"},
    };
    OrientationHysteresis h;
    for (const Step& s : steps) {
        EXPECT_EQ(h.Update(s.reading), s.expected) << s.what;
        // Current must repeat the result of Update without needing a reading.
        EXPECT_EQ(h.Current(), s.expected) << s.what;
    }
}

}  // namespace
