/*
 * The getters hand back public fields that a test may change at any moment, and the gyro and
 * compass setters write the same fields their getters read. Location is the one part with
 * behaviour of its own: starting and stopping count the calls and move locationStatus. Nothing
 * here moves it on to running, so a test has to set that itself, along with the fix.
 */
#pragma once
// Sensors with readings a test sets, counting the vibrations and location starts asked for.

#include "engine/Sensors.h"

namespace testsupport::fakes {

class FakeSensors : public engine::Sensors {
public:
    engine::Vec3 Acceleration() override { return acceleration; }
    engine::Vec3 UserAcceleration() override { return userAcceleration; }
    bool GyroEnabled() override { return gyroEnabled; }
    void SetGyroEnabled(bool enabled) override { gyroEnabled = enabled; }
    bool CompassEnabled() override { return compassEnabled; }
    void SetCompassEnabled(bool enabled) override { compassEnabled = enabled; }
    float CompassTrueHeading() override { return trueHeading; }
    engine::LocationServiceStatus LocationStatus() override { return locationStatus; }
    // Like a phone: a fresh start has no fix until the service reports running.
    void StartLocation() override {
        ++locationStarts;
        // A start while the service is initializing or running is counted but changes nothing
        // else, so a repeated start does not throw a running service back to Initializing.
        if (locationStatus == engine::LocationServiceStatus::Stopped || locationStatus == engine::LocationServiceStatus::Failed) {
            locationStatus = engine::LocationServiceStatus::Initializing;
        }
    }
    void StopLocation() override {
        ++locationStops;
        locationStatus = engine::LocationServiceStatus::Stopped;
    }
    // Comes back whatever locationStatus says, even when stopped.
    engine::LocationFix LastLocation() override { return location; }
    float BatteryLevel() override { return batteryLevel; }
    engine::BatteryStatus GetBatteryStatus() override { return batteryStatus; }
    engine::ScreenOrientation GetScreenOrientation() override { return orientation; }
    void Vibrate() override { ++vibrations; }

    // Starts as a unit vector rather than zero, so it has a direction before a test sets one.
    engine::Vec3 acceleration{0, 0, -1};
    engine::Vec3 userAcceleration{};
    bool gyroEnabled = false;
    bool compassEnabled = false;
    float trueHeading = 0;
    engine::LocationServiceStatus locationStatus = engine::LocationServiceStatus::Stopped;
    engine::LocationFix location{};
    float batteryLevel = 1;
    engine::BatteryStatus batteryStatus = engine::BatteryStatus::Unknown;
    engine::ScreenOrientation orientation = engine::ScreenOrientation::Portrait;

    int vibrations = 0;
    int locationStarts = 0;
    int locationStops = 0;
};

}  // namespace testsupport::fakes
