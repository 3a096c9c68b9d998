/*
 * Turns the browser's raw readings into the values the engine expects. Each accessor calls Read,
 * which refreshes the shared readings_ through zw_sensors_read, then checks its own field so that
 * NaN, infinities and out-of-range codes never reach the engine. Two accessors called in a row may
 * therefore see different snapshots.
 */
#include "platform/web/WebSensors.h"

#include <cmath>

namespace platform::web {
namespace {

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// The reference is to the one member buffer, so the next call of Read overwrites what it shows.
const BrowserReadings& WebSensors::Read() {
    zw_sensors_read(&readings_);
    return readings_;
}

engine::Vec3 WebSensors::Acceleration() {
    const auto& r = Read();
    return {Finite(r.accel[0]), Finite(r.accel[1]), Finite(r.accel[2])};
}

engine::Vec3 WebSensors::UserAcceleration() {
    const auto& r = Read();
    return {Finite(r.user[0]), Finite(r.user[1]), Finite(r.user[2])};
}

// A negative or non-finite heading gives 0; others wrap below 360, so 725 becomes 5.
float WebSensors::CompassTrueHeading() {
    const float h = Read().heading;
    if (!std::isfinite(h) || h < 0) return 0;
    return std::fmod(h, 360.0f);
}

engine::LocationServiceStatus WebSensors::LocationStatus() {
    const int s = Read().locationStatus;
    return s >= 0 && s <= 3 ? static_cast<engine::LocationServiceStatus>(s) : engine::LocationServiceStatus::Failed;
}

engine::LocationFix WebSensors::LastLocation() {
    const auto& r = Read();
    return {Finite(r.latitude), Finite(r.longitude), Finite(r.altitude)};
}

// -1 stands for unknown, since 0 is a valid empty battery.
float WebSensors::BatteryLevel() {
    const float b = Read().battery;
    return std::isfinite(b) && b >= 0 && b <= 1 ? b : -1.0f;
}

engine::BatteryStatus WebSensors::GetBatteryStatus() {
    const int s = Read().batteryStatus;
    return s >= 0 && s <= 4 ? static_cast<engine::BatteryStatus>(s) : engine::BatteryStatus::Unknown;
}

engine::ScreenOrientation WebSensors::GetScreenOrientation() {
    const int o = Read().orientation;
    return o >= 0 && o <= 4 ? static_cast<engine::ScreenOrientation>(o) : engine::ScreenOrientation::Unknown;
}

}  // namespace platform::web
