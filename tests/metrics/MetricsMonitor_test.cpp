/*
 * Checks the battery, orientation, acceleration and compass figures taken from a fake sensor
 * backend. Acceleration is signed by comparing the current orientation with a stored start
 * orientation, which is static and so must be set before each test. Some readings also switch on
 * the sensor they need, which the last test follows through the fake's flags.
 */
#include "metrics/MetricsMonitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/Backends.h"
#include "support/fakes/FakeSensors.h"

namespace {

using engine::ScreenOrientation;
using Orbenix::Metrics::MetricsMonitor;

class MetricsMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        sensors.orientation = ScreenOrientation::Portrait;
        // Reads the orientation through the fake, which is installed when the fixture is built and
        // so before SetUp. Without this call a start orientation left by an earlier test would
        // decide the signs.
        MetricsMonitor::SetStartOrientation();
    }

    testsupport::fakes::FakeSensors sensors;
    engine::ScopedBackends installed{{.sensors = &sensors}};
};

TEST_F(MetricsMonitorTest, BatteryPercentageRoundsHalfToEvenAndKeepsTheLowByte) {
    struct Case {
        float level;
        int expected;
    };
    // The level is multiplied by 100, rounded and cut to a byte: -1 becomes -100, and 256 - 100 =
    // 156.
    const Case cases[] = {
        {0.125f, 12},   // 12.5 goes to the even 12
        {0.5f, 50},
        {1.0f, 100},
        {0.0f, 0},
        {-1.0f, 156},   // unknown level: -100, low 8 bits
    };
    for (const Case& c : cases) {
        sensors.batteryLevel = c.level;
        const auto percent = MetricsMonitor::BatteryPercentage();
        ASSERT_TRUE(percent.has_value()) << c.level;
        EXPECT_EQ(*percent, c.expected) << c.level;
    }
    // NaN has no integer to round to, so the result is empty and not some arbitrary byte.
    sensors.batteryLevel = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(MetricsMonitor::BatteryPercentage().has_value());
}

TEST_F(MetricsMonitorTest, CodesArePassedOnAsTheyAre) {
    sensors.batteryStatus = engine::BatteryStatus::Full;
    sensors.orientation = ScreenOrientation::AutoRotation;
    EXPECT_EQ(MetricsMonitor::BatteryStatus(), 4);
    EXPECT_EQ(MetricsMonitor::ScreenOrientation(), 5);
}

TEST_F(MetricsMonitorTest, AccelerationIsTenthsOfGravitySignedByTheStartOrientation) {
    sensors.acceleration = {0.5f, -1.0f, 2.0f};
    sensors.userAcceleration = {0.25f, 0.0f, -0.1f};
    EXPECT_EQ(MetricsMonitor::AccelerationX(), 5.0f);
    EXPECT_EQ(MetricsMonitor::AccelerationY(), -10.0f);
    EXPECT_EQ(MetricsMonitor::AccelerationZ(), 20.0f);
    EXPECT_EQ(MetricsMonitor::UserAccelerationX(), 2.5f);
    // Written as a product because -0.1f has no exact binary form; the exact comparison needs the
    // same float arithmetic as the code under test.
    EXPECT_EQ(MetricsMonitor::UserAccelerationZ(), -0.1f * 10.0f);
    EXPECT_EQ(MetricsMonitor::ScreenOrientationMultiplier(), 1);

    // Any turn away from the start flips all axes, a quarter turn as well as a half turn.
    for (ScreenOrientation turned : {ScreenOrientation::PortraitUpsideDown, ScreenOrientation::LandscapeLeft}) {
        sensors.orientation = turned;
        EXPECT_EQ(MetricsMonitor::AccelerationX(), -5.0f);
        EXPECT_EQ(MetricsMonitor::AccelerationY(), 10.0f);
        EXPECT_EQ(MetricsMonitor::UserAccelerationX(), -2.5f);
        EXPECT_EQ(MetricsMonitor::ScreenOrientationMultiplier(), -1);
    }

    // The sign is worked out at each reading, so turning back to the start orientation restores
    // it.
    sensors.orientation = ScreenOrientation::Portrait;
    EXPECT_EQ(MetricsMonitor::AccelerationZ(), 20.0f);
    EXPECT_EQ(MetricsMonitor::ScreenOrientationMultiplier(), 1);

    // A new start orientation makes the turned screen the positive one.
    sensors.orientation = ScreenOrientation::LandscapeRight;
    MetricsMonitor::SetStartOrientation();
    EXPECT_EQ(MetricsMonitor::StartScreenOrientation(), 4);
    EXPECT_EQ(MetricsMonitor::AccelerationX(), 5.0f);
}

TEST_F(MetricsMonitorTest, FirstReadingsSwitchTheirSensorsOn) {
    // The fake is new for each test, so the gyroscope is off until a user acceleration is read.
    EXPECT_FALSE(sensors.gyroEnabled);
    MetricsMonitor::UserAccelerationY();
    EXPECT_TRUE(sensors.gyroEnabled);

    sensors.trueHeading = 123.5f;
    EXPECT_EQ(MetricsMonitor::Compass(), 123.5f);
    EXPECT_TRUE(sensors.compassEnabled);
    // The first compass reading also starts the location service, and it returns its value without
    // waiting for that service to run.
    EXPECT_EQ(sensors.locationStatus, engine::LocationServiceStatus::Initializing);
    EXPECT_EQ(sensors.locationStarts, 1);

    // Once on, the compass does not touch the location service again.
    sensors.locationStatus = engine::LocationServiceStatus::Stopped;
    MetricsMonitor::Compass();
    EXPECT_EQ(sensors.locationStarts, 1);
}

}  // namespace
