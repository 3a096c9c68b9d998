/*
 * Answers every sensor query from a public field, which a test sets directly, and counts the
 * vibration and location calls for it to check. The switches for gyroscope and compass write the
 * same fields their queries read. Only the location service has states: starting and stopping move
 * it, and a test must set Running itself.
 */
#pragma once
// Sensors with settable readings: the stand-in of tests and of runs without a device.

#include "engine/Sensors.h"

namespace engine::fakes {

class FakeSensors : public Sensors {
public:
    Vec3 Acceleration() override { return acceleration; }
    Vec3 UserAcceleration() override { return userAcceleration; }
    bool GyroEnabled() override { return gyroEnabled; }
    void SetGyroEnabled(bool enabled) override { gyroEnabled = enabled; }
    bool CompassEnabled() override { return compassEnabled; }
    void SetCompassEnabled(bool enabled) override { compassEnabled = enabled; }
    float CompassTrueHeading() override { return trueHeading; }
    LocationServiceStatus LocationStatus() override { return locationStatus; }
    // Like a phone: a fresh start has no fix until the service reports running.
    void StartLocation() override {
        // Counts every request, including one that changes nothing because the service is already
        // initializing or running.
        ++locationStarts;
        if (locationStatus == LocationServiceStatus::Stopped || locationStatus == LocationServiceStatus::Failed) {
            locationStatus = LocationServiceStatus::Initializing;
        }
    }
    void StopLocation() override {
        ++locationStops;
        // The fix in location stays as it was, so LastLocation still returns it after a stop.
        locationStatus = LocationServiceStatus::Stopped;
    }
    LocationFix LastLocation() override { return location; }
    float BatteryLevel() override { return batteryLevel; }
    BatteryStatus GetBatteryStatus() override { return batteryStatus; }
    ScreenOrientation GetScreenOrientation() override { return orientation; }
    void Vibrate() override { ++vibrations; }

    // At rest, face up: one standard gravity along negative z.
    Vec3 acceleration{0, 0, -1};
    Vec3 userAcceleration{};
    bool gyroEnabled = false;
    bool compassEnabled = false;
    float trueHeading = 0;
    LocationServiceStatus locationStatus = LocationServiceStatus::Stopped;
    LocationFix location{};
    float batteryLevel = 1;
    BatteryStatus batteryStatus = BatteryStatus::Unknown;
    ScreenOrientation orientation = ScreenOrientation::Portrait;

    // Call counts; nothing in the class sets them back to zero.
    int vibrations = 0;
    int locationStarts = 0;
    int locationStops = 0;
};

}  // namespace engine::fakes
