#pragma once
// The runtime's random numbers: one seedable generator for the whole app.

#include <cstdint>

namespace engine::Random {

void InitState(std::uint32_t seed);   // reseeds; the same seed gives the same sequence
int Range(int minInclusive, int maxExclusive);        // integer in [a, b); a when b <= a
float Range(float minInclusive, float maxInclusive);  // float in [a, b], both ends reachable
float value();                        // float in [0, 1], both ends reachable

}  // namespace engine::Random
