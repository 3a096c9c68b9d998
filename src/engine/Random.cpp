/*
 * Draws integers and floats from one Mersenne Twister that starts from a fixed seed, so a run
 * repeats its sequence until InitState changes the seed. Integer and float draws all advance that
 * shared state, so the order of calls decides which number each caller gets.
 */
#include "engine/Random.h"

#include <random>

namespace engine::Random {
namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(0x5A17u);
    return generator;
}
}  // namespace

void InitState(std::uint32_t seed) { Generator().seed(seed); }

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t draw;
    // For a span of 10, 2^32 % 10 is 6, so draws from 4294967290 up are thrown away.
    do {
        draw = Generator()();
    } while (draw >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(draw % span));
}

float value() {
    // 24 random bits over 2^24 - 1 steps, so both 0 and 1 are reachable.
    const auto bits = static_cast<std::uint32_t>(Generator()() >> 8);
    return static_cast<float>(bits) / 16777215.0f;
}

float Range(float minInclusive, float maxInclusive) {
    const float t = value();
    float r = minInclusive + (maxInclusive - minInclusive) * t;
    const float lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
    const float hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
    // Rounding can carry r just past an end; reversed arguments are sorted first.
    if (r < lo) r = lo;
    if (r > hi) r = hi;
    return r;
}

}  // namespace engine::Random
