#pragma once
// The phone's battery, screen orientation, compass and acceleration, in the units the link
// encodes. Everything is static: there is one phone, whichever object carries the component.

#include <cstdint>
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Sensors;
}

namespace Orbenix::Metrics {

class MetricsMonitor : public engine::Component {
public:
    // Orientation code taken at the last face state reset; 0 before the first.
    static std::uint8_t StartScreenOrientation() { return startScreenOrientation; }
    // +1 while the screen is at StartScreenOrientation, -1 otherwise; 0 before the first
    // acceleration reading.
    static std::int8_t ScreenOrientationMultiplier() { return screenOrientationMultiplier; }

    // Level x 100, ties to even, low 8 bits (an unknown level, -1, gives 156). Empty when the
    // platform's level is not a number.
    static std::optional<std::uint8_t> BatteryPercentage();
    static std::uint8_t BatteryStatus();
    static std::uint8_t ScreenOrientation();
    // True heading in degrees. The first reading switches the compass on, and the location
    // service with it, because phones derive true north from the position.
    static float Compass();

    // Standard gravities x 10, sign flipped while the screen is turned away from its start.
    static float AccelerationX();
    static float AccelerationY();
    static float AccelerationZ();
    // The same without gravity; the first reading switches the gyroscope on.
    static float UserAccelerationX();
    static float UserAccelerationY();
    static float UserAccelerationZ();

    static void CheckScreenOrientation();
    static void SetStartOrientation();

private:
    // The multiplier brought up to date, then the vector, from one lookup of the sensors.
    static engine::Vec3 AccelerationNow();
    static engine::Vec3 UserAccelerationNow();
    static void CheckScreenOrientation(engine::Sensors& sensors);

    static inline std::uint8_t startScreenOrientation = 0;
    static inline std::int8_t screenOrientationMultiplier = 0;
};

}  // namespace Orbenix::Metrics
