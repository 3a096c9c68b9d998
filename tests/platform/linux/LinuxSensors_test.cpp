/*
 * Checks LinuxSensors on device files alone, with the bus switched off. A test writes raw values
 * through a Rig, calls DeliverMessages to run one frame, and then asks the getters, which answer
 * from that frame's reading. The Rig comes before the sensors in each test because their clock
 * points into it. That clock is never moved here, so a warning that recurs is expected once.
 */
#include "platform/linux/LinuxSensors.h"

#include <gtest/gtest.h>

#include "FakeIioTree.h"
#include "support/fakes/FakeSensors.h"
#include "support/LogCapture.h"

namespace {

using engine::LocationServiceStatus;
using engine::ScreenOrientation;
using platform::linuxbackend::LinuxSensorOptions;
using platform::linuxbackend::LinuxSensors;
using testsupport::FakeIioTree;

const std::string kCentiG = "0.0980665";  // 100 counts a g

// FakeIioTree cannot be copied, so neither can a Rig, and the `this` held by the clock stays valid
// for the Rig's lifetime.
struct Rig {
    FakeIioTree tree;
    double now = 0;
    LinuxSensorOptions Options() {
        LinuxSensorOptions o;
        o.iioRoot = tree.root();
        // Keeps the results independent of any services running on the machine's own bus.
        o.useBus = false;
        o.clock = [this] { return now; };
        return o;
    }
    // Writes the same device each time, so a second call changes the reading instead of adding a
    // sensor.
    void Accel(int x, int y, int z) { tree.Device("iio:device0", "accel", x, y, z, kCentiG); }
};

TEST(LinuxSensors, ReadsTheDevicesOnceAFrame) {
    Rig rig;
    rig.Accel(0, -100, 0);
    LinuxSensors sensors(rig.Options());
    sensors.DeliverMessages();
    EXPECT_EQ(sensors.Acceleration().y, -1.0f);
    rig.Accel(0, 0, -100);
    EXPECT_EQ(sensors.Acceleration().y, -1.0f) << "both bytes of a value come from one frame's reading";
    sensors.DeliverMessages();
    EXPECT_EQ(sensors.Acceleration().z, -1.0f);
    // A new frame replaces the whole vector, so no axis keeps its old value.
    EXPECT_EQ(sensors.Acceleration().y, 0.0f);
}

TEST(LinuxSensors, UnknownReadingsAreNeitherOldNorMadeUp) {
    Rig rig;
    rig.Accel(0, -100, 0);
    testsupport::LogCapture logged;
    LinuxSensors sensors(rig.Options());
    sensors.SetCompassEnabled(true);
    rig.tree.Device("iio:device1", "magn", -40, 10, 0, "");  // north on the left: the back faces east
    sensors.DeliverMessages();
    EXPECT_EQ(sensors.GetScreenOrientation(), ScreenOrientation::Portrait);
    // Gravity lies along y, so the field's 10 on that axis is vertical and drops out. What remains
    // points along -x: north on the left, heading 90.
    EXPECT_NEAR(sensors.CompassTrueHeading(), 90.0f, 1e-3);

    // One bad axis spoils all three. The magnetometer is still good, but the heading needs gravity
    // to find the horizontal plane.
    rig.tree.Write("iio:device0", "in_accel_x_raw", "garbage\n");
    for (int frame = 0; frame < 30; ++frame) {
        sensors.DeliverMessages();
        const engine::Vec3 a = sensors.Acceleration();
        EXPECT_EQ(a.x, 0.0f);
        EXPECT_EQ(a.y, 0.0f);
        EXPECT_EQ(a.z, 0.0f);
        EXPECT_EQ(sensors.GetScreenOrientation(), ScreenOrientation::Unknown);
        EXPECT_EQ(sensors.CompassTrueHeading(), 0.0f) << "no tilt, no heading";
    }
    EXPECT_EQ(logged.Count(engine::LogType::Warning), 1u);

    rig.Accel(100, 0, 0);
    sensors.DeliverMessages();
    EXPECT_EQ(sensors.Acceleration().x, 1.0f);
    EXPECT_EQ(sensors.GetScreenOrientation(), ScreenOrientation::LandscapeRight);
}

TEST(LinuxSensors, UserAccelerationNeedsTheGyroscopeFlagAndRemovesGravity) {
    Rig rig;
    rig.Accel(0, 0, -100);
    LinuxSensors sensors(rig.Options());
    sensors.DeliverMessages();
    rig.Accel(50, 0, -100);
    sensors.DeliverMessages();
    EXPECT_EQ(sensors.UserAcceleration().x, 0.0f) << "off until switched on";

    sensors.SetGyroEnabled(true);
    sensors.DeliverMessages();
    // This reading is already 0.5 g to the right, yet the user acceleration is 0 because the
    // gravity estimate starts from it.
    EXPECT_EQ(sensors.UserAcceleration().x, 0.0f) << "the first reading is taken as gravity";
    EXPECT_EQ(sensors.UserAcceleration().z, 0.0f);

    rig.Accel(100, 0, -100);  // a push to the right
    sensors.DeliverMessages();
    const float push = sensors.UserAcceleration().x;
    // The step from 0.5 to 1 g is 0.5. More than 0.4 must remain, so one frame may move the
    // gravity estimate by less than a fifth of the step.
    EXPECT_GT(push, 0.4f);
    EXPECT_LE(push, 0.5f);
    // Held there, the estimate takes it for gravity, frame by frame, without a link reading it.
    for (int frame = 0; frame < 60; ++frame) sensors.DeliverMessages();
    EXPECT_LT(sensors.UserAcceleration().x, 0.01f);
    EXPECT_GT(sensors.UserAcceleration().x, -0.01f);
}

TEST(LinuxSensors, CompassAddsTheDeclination) {
    Rig rig;
    rig.Accel(0, 0, -100);
    rig.tree.Device("iio:device1", "magn", 200, 0, -400, "0.001");  // north on the right: top to the west
    LinuxSensorOptions options = rig.Options();
    options.declination = 2.5f;
    LinuxSensors sensors(options);
    sensors.DeliverMessages();
    EXPECT_EQ(sensors.CompassTrueHeading(), 0.0f) << "off until switched on";
    sensors.SetCompassEnabled(true);
    // Lying flat, the field's z part drops out and north is along +x, so the top points west: 270
    // + 2.5. Switching the compass on needs no new frame, as the last one already holds both
    // readings.
    EXPECT_NEAR(sensors.CompassTrueHeading(), 272.5f, 1e-3);
}

TEST(LinuxSensors, WithoutABusLocationFailsWithOneLogLine) {
    Rig rig;
    testsupport::LogCapture logged;
    testsupport::fakes::FakeSensors battery;
    battery.batteryLevel = 0.25f;
    LinuxSensorOptions options = rig.Options();
    // The options hold a plain pointer, so the fallback is declared before the sensors and
    // outlives them.
    options.fallback = &battery;
    LinuxSensors sensors(options);
    for (int i = 0; i < 5; ++i) {
        sensors.StartLocation();
        EXPECT_EQ(sensors.LocationStatus(), LocationServiceStatus::Failed);
    }
    // Counts warnings of every kind, so neither the empty device tree nor the switched-off bus may
    // add one of its own.
    EXPECT_EQ(logged.Count(engine::LogType::Warning), 1u);
    sensors.StopLocation();
    EXPECT_EQ(sensors.LocationStatus(), LocationServiceStatus::Stopped);
    EXPECT_EQ(sensors.BatteryLevel(), 0.25f) << "the battery comes from the other backend";
    sensors.Vibrate();
    EXPECT_EQ(battery.vibrations, 1);
}

}  // namespace
