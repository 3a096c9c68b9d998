#pragma once
// Readings for a run without a device: fixed values that an input script may change, so a run
// is the same every time. A vibration is counted and logged.

#include "engine/Sensors.h"

namespace platform::headless {

class HeadlessSensors final : public engine::Sensors {
public:
    engine::Vec3 Acceleration() override { return acceleration; }
    engine::Vec3 UserAcceleration() override { return userAcceleration; }
    bool GyroEnabled() override { return gyroEnabled; }
    void SetGyroEnabled(bool enabled) override { gyroEnabled = enabled; }
    bool CompassEnabled() override { return compassEnabled; }
    void SetCompassEnabled(bool enabled) override { compassEnabled = enabled; }
    float CompassTrueHeading() override { return heading; }
    engine::LocationServiceStatus LocationStatus() override { return locationStatus; }
    void StartLocation() override;
    void StopLocation() override { locationStatus = engine::LocationServiceStatus::Stopped; }
    engine::LocationFix LastLocation() override { return location; }
    float BatteryLevel() override { return batteryLevel; }
    engine::BatteryStatus GetBatteryStatus() override { return batteryStatus; }
    engine::ScreenOrientation GetScreenOrientation() override { return orientation; }
    void Vibrate() override;

    // Once a frame: a location service that was started is running from the next frame on, as a
    // phone's reports its first fix a little after the request.
    void Tick();

    engine::Vec3 acceleration{0, 0, -1};
    engine::Vec3 userAcceleration{};
    bool gyroEnabled = false;
    bool compassEnabled = false;
    float heading = 0;
    engine::LocationServiceStatus locationStatus = engine::LocationServiceStatus::Stopped;
    engine::LocationFix location{};
    float batteryLevel = 0.8f;
    engine::BatteryStatus batteryStatus = engine::BatteryStatus::Discharging;
    engine::ScreenOrientation orientation = engine::ScreenOrientation::LandscapeLeft;
    int vibrations = 0;
};

}  // namespace platform::headless
