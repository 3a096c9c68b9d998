#include "platform/linux/OrientationHysteresis.h"

#include <cmath>
#include <numbers>

namespace platform::linuxbackend {
namespace {

using engine::ScreenOrientation;

// The angle, clockwise from "upright", at which the screen's top is turned; 0 = portrait.
// Upright, gravity pulls along -y; turned a quarter to the left (right edge up) along -x.
double Angle(float x, float y) { return std::atan2(x, -y) * 180.0 / std::numbers::pi; }

double Centre(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait: return 0;
        case ScreenOrientation::LandscapeRight: return 90;        // left edge up
        case ScreenOrientation::PortraitUpsideDown: return 180;
        case ScreenOrientation::LandscapeLeft: return -90;        // right edge up
        default: return 0;
    }
}

ScreenOrientation Quarter(double angle) {
    if (angle >= -45 && angle < 45) return ScreenOrientation::Portrait;
    if (angle >= 45 && angle < 135) return ScreenOrientation::LandscapeRight;
    if (angle >= -135 && angle < -45) return ScreenOrientation::LandscapeLeft;
    return ScreenOrientation::PortraitUpsideDown;
}

double Distance(double a, double b) {
    double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

}  // namespace

engine::ScreenOrientation OrientationHysteresis::Update(const std::optional<engine::Vec3>& acceleration) {
    if (!acceleration || !std::isfinite(acceleration->x) || !std::isfinite(acceleration->y)) {
        current_ = ScreenOrientation::Unknown;  // no reading: no orientation rather than an old one
        return current_;
    }
    const float x = acceleration->x, y = acceleration->y;
    if (std::hypot(x, y) < kLeastInPlane) return current_;  // lying (nearly) flat: keep what it was
    const double angle = Angle(x, y);
    if (current_ == ScreenOrientation::Unknown || Distance(angle, Centre(current_)) > 45 + kMarginDegrees) {
        current_ = Quarter(angle);
    }
    return current_;
}

}  // namespace platform::linuxbackend
