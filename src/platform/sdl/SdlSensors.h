#pragma once
// The desktop's readings under SDL: battery from the power supply, orientation from the display,
// acceleration from an accelerometer where SDL finds one, vibration as a rumble where a haptic
// device exists. A desktop has no compass or location service: the heading is 0 and location
// requests fail, so the link answers with its defaults.

#include <SDL.h>

#include "engine/Sensors.h"

namespace platform::sdl {

class SdlSensors final : public engine::Sensors {
public:
    SdlSensors() = default;
    SdlSensors(const SdlSensors&) = delete;
    SdlSensors& operator=(const SdlSensors&) = delete;
    ~SdlSensors() override;

    void SetWindow(SDL_Window* window) { window_ = window; }  // for the display it is on

    engine::Vec3 Acceleration() override;
    engine::Vec3 UserAcceleration() override { return {}; }
    bool GyroEnabled() override { return gyroEnabled_; }
    void SetGyroEnabled(bool enabled) override { gyroEnabled_ = enabled; }
    bool CompassEnabled() override { return compassEnabled_; }
    void SetCompassEnabled(bool enabled) override { compassEnabled_ = enabled; }
    float CompassTrueHeading() override { return 0; }
    engine::LocationServiceStatus LocationStatus() override { return location_; }
    void StartLocation() override { location_ = engine::LocationServiceStatus::Failed; }
    void StopLocation() override { location_ = engine::LocationServiceStatus::Stopped; }
    engine::LocationFix LastLocation() override { return {}; }
    float BatteryLevel() override;
    engine::BatteryStatus GetBatteryStatus() override;
    engine::ScreenOrientation GetScreenOrientation() override;
    void Vibrate() override;

private:
    void ReadPower();

    SDL_Window* window_ = nullptr;
    bool gyroEnabled_ = false, compassEnabled_ = false;
    engine::LocationServiceStatus location_ = engine::LocationServiceStatus::Stopped;
    // The power supply is read at most once a second: a packet may ask for it at every position.
    Uint64 powerReadAt_ = 0;
    bool powerRead_ = false;
    float batteryLevel_ = -1;
    engine::BatteryStatus batteryStatus_ = engine::BatteryStatus::Unknown;
    bool sensorTried_ = false, hapticTried_ = false;
    SDL_Sensor* accelerometer_ = nullptr;
    SDL_Haptic* haptic_ = nullptr;
    bool rumble_ = false;
    bool noHapticLogged_ = false;
};

}  // namespace platform::sdl
