#pragma once
// A reading turned into the one byte the link carries: the low 8 bits of its integer value.
// A reading without an integer value (not a number, infinite) has no byte; the caller decides
// what a missing reading means.

#include <cstdint>
#include <optional>

namespace Orbenix::Metrics {

std::optional<std::uint8_t> LowByteTruncated(float value);  // toward zero
std::optional<std::uint8_t> LowByteRounded(float value);    // to nearest, ties to even

}  // namespace Orbenix::Metrics
