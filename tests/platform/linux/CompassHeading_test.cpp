#include "platform/linux/CompassHeading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using platform::linuxbackend::TiltCompensatedHeading;

constexpr double kRad = std::numbers::pi / 180.0;

struct V {
    double x, y, z;
};

// Rotations of the device's axes in the world (east, north, up).
V RotZ(V v, double deg) {  // about up, counter-clockwise seen from above
    const double c = std::cos(deg * kRad), s = std::sin(deg * kRad);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}
V RotX(V v, double deg) {
    const double c = std::cos(deg * kRad), s = std::sin(deg * kRad);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
V RotY(V v, double deg) {
    const double c = std::cos(deg * kRad), s = std::sin(deg * kRad);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

// A world vector in the axes of a device turned to `heading` (clockwise from north), then its top
// tilted up by `pitch`, then rolled by `roll` about its own y axis.
engine::Vec3 InDevice(V world, double heading, double pitch, double roll) {
    auto axis = [&](V a) { return RotZ(RotX(RotY(a, roll), pitch), -heading); };
    const V x = axis({1, 0, 0}), y = axis({0, 1, 0}), z = axis({0, 0, 1});
    auto dot = [&](V a) { return static_cast<float>(a.x * world.x + a.y * world.y + a.z * world.z); };
    return {dot(x), dot(y), dot(z)};
}

float AngleBetween(float a, float b) {
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

TEST(CompassHeading, IsTheSameHeadingAtAnyTilt) {
    const V gravity{0, 0, -1};
    // A field pointing north and dipping 64 degrees below the horizon (central Europe).
    const V field{0, 22 * std::cos(64 * kRad), -22 * std::sin(64 * kRad)};
    struct Case {
        double heading, pitch, roll;
    };
    const Case cases[] = {
        {0, 0, 0},    {90, 0, 0},   {180, 0, 0},   {270, 0, 0},    {33, 0, 0},     // flat
        {45, 30, 0},  {200, -40, 0}, {120, 0, 35}, {300, 0, -60},  {10, 25, 25},   // tilted
        {75, 90, 0},  {250, 80, 0},  {160, 60, 0},   {0, 100, 0},                   // standing up: its back
        {350, 10, 170},                                                            // face down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << ", pitch " << c.pitch << ", roll " << c.roll);
        const auto heading = TiltCompensatedHeading(InDevice(gravity, c.heading, c.pitch, c.roll),
                                                    InDevice(field, c.heading, c.pitch, c.roll));
        ASSERT_TRUE(heading.has_value());
        EXPECT_LT(AngleBetween(*heading, static_cast<float>(c.heading)), 0.01f) << *heading;
        EXPECT_GE(*heading, 0.0f);
        EXPECT_LT(*heading, 360.0f);
    }
}

TEST(CompassHeading, KnownFieldsLyingFlat) {
    const engine::Vec3 flat{0, 0, -1};
    struct Case {
        engine::Vec3 field;
        float declination, expected;
    };
    const Case cases[] = {
        {{0, 0.2f, -0.4f}, 0, 0},      // top to the north
        {{-0.2f, 0, -0.4f}, 0, 90},    // north on the left: top to the east
        {{0, -0.2f, -0.4f}, 0, 180},
        {{0.2f, 0, -0.4f}, 0, 270},
        {{0.2f, 0, -0.4f}, 3, 273},    // declination east adds
        {{0, 0.2f, -0.4f}, -5, 355},   // and wraps
        {{0, 0.2f, -0.4f}, 725, 5},
    };
    for (const Case& c : cases) {
        const auto heading = TiltCompensatedHeading(flat, c.field, c.declination);
        ASSERT_TRUE(heading.has_value());
        EXPECT_NEAR(*heading, c.expected, 1e-3);
    }
}

TEST(CompassHeading, NoHeadingWithoutTwoUsableVectors) {
    const engine::Vec3 flat{0, 0, -1}, field{0, 0.2f, -0.4f};
    EXPECT_FALSE(TiltCompensatedHeading(std::nullopt, field).has_value());
    EXPECT_FALSE(TiltCompensatedHeading(flat, std::nullopt).has_value());
    EXPECT_FALSE(TiltCompensatedHeading(engine::Vec3{}, field).has_value());
    EXPECT_FALSE(TiltCompensatedHeading(flat, engine::Vec3{}).has_value());
    EXPECT_FALSE(TiltCompensatedHeading(flat, engine::Vec3{0, 0, -0.5f}).has_value()) << "field straight down";
    EXPECT_FALSE(TiltCompensatedHeading(flat, field, NAN).has_value());
    EXPECT_FALSE(TiltCompensatedHeading(engine::Vec3{NAN, 0, -1}, field).has_value());
}

}  // namespace
