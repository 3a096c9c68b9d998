#include "metrics/ReadingByte.h"

#include <cfenv>
#include <cmath>

namespace Orbenix::Metrics {
namespace {
// A float of magnitude 2^31 or more is a multiple of 256, so its low byte is 0; below that the
// value fits a 32-bit integer, whose conversion to a byte keeps exactly the low 8 bits.
std::uint8_t LowByteOfIntegral(float integral) {
    if (std::fabs(integral) >= 2147483648.0f) return 0;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(integral));
}
}  // namespace

std::optional<std::uint8_t> LowByteTruncated(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    return LowByteOfIntegral(std::trunc(value));
}

std::optional<std::uint8_t> LowByteRounded(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    // nearbyint follows the current rounding mode; the program never leaves round-to-nearest-even.
    return LowByteOfIntegral(std::nearbyint(value));
}

}  // namespace Orbenix::Metrics
