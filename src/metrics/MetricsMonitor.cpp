/*
 * Reads battery, orientation, compass and acceleration from the platform's sensors and converts
 * them for the link. An acceleration getter first refreshes the orientation multiplier, then reads
 * the vector, and Scaled applies the multiplier to one axis. The start orientation and the
 * multiplier are the only state, shared by all callers. SetStartOrientation should run before the
 * signs matter, because until then the comparison is against code 0.
 */
#include "metrics/MetricsMonitor.h"

#include "engine/Platform.h"
#include "metrics/LocationMonitor.h"
#include "metrics/ReadingByte.h"

namespace Orbenix::Metrics {
namespace {
// The multiplier has been brought up to date just before the vector was read.
float Scaled(float component) {
    // With a multiplier of -1, a component of 0.5 becomes 5 and is returned as -5.
    const float tenths = component * 10.0f;
    return tenths * static_cast<float>(MetricsMonitor::ScreenOrientationMultiplier());
}
}  // namespace

engine::Vec3 MetricsMonitor::AccelerationNow() {
    engine::Sensors& sensors = engine::Platform::sensors();
    // Must come before the return, since Scaled reads the multiplier next; its initial 0 would
    // turn every axis into 0.
    CheckScreenOrientation(sensors);
    return sensors.Acceleration();
}

engine::Vec3 MetricsMonitor::UserAccelerationNow() {
    engine::Sensors& sensors = engine::Platform::sensors();
    if (!sensors.GyroEnabled()) sensors.SetGyroEnabled(true);
    CheckScreenOrientation(sensors);
    return sensors.UserAcceleration();
}

std::optional<std::uint8_t> MetricsMonitor::BatteryPercentage() {
    // A level of 0.125 gives 12.5, which rounds to the even 12.
    const float percent = engine::Platform::sensors().BatteryLevel() * 100.0f;
    return LowByteRounded(percent);
}

std::uint8_t MetricsMonitor::BatteryStatus() {
    return static_cast<std::uint8_t>(engine::Platform::sensors().GetBatteryStatus());
}

std::uint8_t MetricsMonitor::ScreenOrientation() {
    return static_cast<std::uint8_t>(engine::Platform::sensors().GetScreenOrientation());
}

float MetricsMonitor::Compass() {
    engine::Sensors& sensors = engine::Platform::sensors();
    // Location is requested only by a call that finds the compass off, so later readings do not
    // undo a StopLocationServices while the compass stays on.
    if (!sensors.CompassEnabled()) {
        sensors.SetCompassEnabled(true);
        LocationMonitor::StartLocationServices();
    }
    return sensors.CompassTrueHeading();
}

float MetricsMonitor::AccelerationX() { return Scaled(AccelerationNow().x); }
float MetricsMonitor::AccelerationY() { return Scaled(AccelerationNow().y); }
float MetricsMonitor::AccelerationZ() { return Scaled(AccelerationNow().z); }
float MetricsMonitor::UserAccelerationX() { return Scaled(UserAccelerationNow().x); }
float MetricsMonitor::UserAccelerationY() { return Scaled(UserAccelerationNow().y); }
float MetricsMonitor::UserAccelerationZ() { return Scaled(UserAccelerationNow().z); }

void MetricsMonitor::CheckScreenOrientation() { CheckScreenOrientation(engine::Platform::sensors()); }

void MetricsMonitor::CheckScreenOrientation(engine::Sensors& sensors) {
    const auto current = static_cast<std::uint8_t>(sensors.GetScreenOrientation());
    screenOrientationMultiplier = current == startScreenOrientation ? 1 : -1;
}

// Leaves the multiplier as it is; the next CheckScreenOrientation compares against the new start.
void MetricsMonitor::SetStartOrientation() { startScreenOrientation = ScreenOrientation(); }

}  // namespace Orbenix::Metrics
