#include "platform/linux/CompassHeading.h"

#include <cmath>
#include <numbers>

namespace platform::linuxbackend {
namespace {

struct D3 {
    double x, y, z;
};
D3 Cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(const D3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

}  // namespace

std::optional<float> TiltCompensatedHeading(const std::optional<engine::Vec3>& gravity,
                                            const std::optional<engine::Vec3>& field, float declination) {
    if (!gravity || !field || !std::isfinite(declination)) return std::nullopt;
    const D3 up{-gravity->x, -gravity->y, -gravity->z};
    const D3 m{field->x, field->y, field->z};
    const double upLength = Length(up), mLength = Length(m);
    if (!(upLength > 0) || !(mLength > 0) || !std::isfinite(upLength) || !std::isfinite(mLength)) return std::nullopt;
    const D3 east = Cross(m, up);
    const double eastLength = Length(east);
    // Field within about half a degree of the vertical: the horizontal part is noise.
    if (eastLength < 0.01 * upLength * mLength) return std::nullopt;
    const D3 north = Cross(up, east);
    const double northLength = Length(north);
    // The screen's top (the device's y axis) in east and north components; for a device standing
    // up, its back (-z), whose horizontal part is then the larger. For a device tilted forward or
    // back only, both point the same way, so the switch between them does not jump.
    double e = east.y / eastLength, n = north.y / northLength;
    const double backE = -east.z / eastLength, backN = -north.z / northLength;
    if (std::hypot(backE, backN) > std::hypot(e, n)) {
        e = backE;
        n = backN;
    }
    double degrees = std::atan2(e, n) * 180.0 / std::numbers::pi + declination;
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    float result = static_cast<float>(degrees);
    if (result >= 360.0f) result = 0.0f;  // 359.99999... rounds up to 360 in float
    return result;
}

}  // namespace platform::linuxbackend
