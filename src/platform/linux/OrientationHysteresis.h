#pragma once
// The screen's orientation from the accelerometer, for devices without a sensor proxy. The
// vector's direction in the screen's plane picks one of four quarters; the orientation changes
// only once the vector is well into another quarter (the margin), and only while the device is
// held up enough for the direction to mean something, so a phone near a boundary or lying flat
// does not flicker between orientations.

#include <optional>

#include "engine/Math.h"
#include "engine/Sensors.h"

namespace platform::linuxbackend {

class OrientationHysteresis {
public:
    static constexpr float kMarginDegrees = 15;      // past the 45 degree boundary before turning
    static constexpr float kLeastInPlane = 0.5f;     // g in the screen's plane (about 30 degrees up)

    // One reading (standard gravities, device axes; nothing when unknown). Returns the orientation.
    engine::ScreenOrientation Update(const std::optional<engine::Vec3>& acceleration);
    engine::ScreenOrientation Current() const { return current_; }

private:
    engine::ScreenOrientation current_ = engine::ScreenOrientation::Unknown;
};

}  // namespace platform::linuxbackend
