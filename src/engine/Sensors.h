#pragma once
// The phone's sensors and its vibration motor. Touches are in engine::Input, the screen size in
// engine::Screen.

#include <cstdint>

#include "engine/Math.h"

namespace engine {

// Codes as the platform reports them; the link sends them on unchanged.
enum class ScreenOrientation : std::uint8_t {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

enum class BatteryStatus : std::uint8_t {
    Unknown = 0,
    Charging = 1,
    Discharging = 2,
    NotCharging = 3,
    Full = 4,
};

enum class LocationServiceStatus : std::uint8_t {
    Stopped = 0,
    Initializing = 1,
    Running = 2,
    Failed = 3,
};

struct LocationFix {
    float latitude = 0;   // degrees
    float longitude = 0;  // degrees
    float altitude = 0;   // metres
};

class Sensors {
public:
    virtual ~Sensors() = default;

    virtual Vec3 Acceleration() = 0;       // device acceleration, standard gravities
    virtual Vec3 UserAcceleration() = 0;   // gravity removed; needs the gyroscope on
    virtual bool GyroEnabled() = 0;
    virtual void SetGyroEnabled(bool enabled) = 0;

    virtual bool CompassEnabled() = 0;
    virtual void SetCompassEnabled(bool enabled) = 0;
    virtual float CompassTrueHeading() = 0;  // degrees from geographic north, 0..360

    virtual LocationServiceStatus LocationStatus() = 0;
    virtual void StartLocation() = 0;       // default accuracy and update distance
    virtual void StopLocation() = 0;
    virtual LocationFix LastLocation() = 0; // meaningful only while running

    virtual float BatteryLevel() = 0;       // 0..1; -1 when the platform cannot tell
    virtual BatteryStatus GetBatteryStatus() = 0;
    virtual ScreenOrientation GetScreenOrientation() = 0;

    virtual void Vibrate() = 0;             // once, the platform's default pattern
};

}  // namespace engine
