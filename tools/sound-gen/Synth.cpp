/*
 * Implements the sample-by-sample parts that sound recipes are built from. Sources and the filter
 * advance their own state by one sample per call, while the two envelopes are pure functions of
 * time in seconds. Normalizing rewrites the whole buffer, so it belongs after the last sample is
 * written.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace soundgen {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

Buffer::Buffer(float seconds) : samples_(static_cast<std::size_t>(std::lround(seconds * kSampleRate)), 0.0f) {}

void Buffer::Normalize(float peak) {
    float loudest = 0;
    for (float s : samples_) loudest = std::max(loudest, std::fabs(s));
    // A silent buffer is left alone, as the gain would divide by zero.
    if (loudest > 0) {
        const float gain = peak / loudest;
        for (float& s : samples_) s *= gain;
    }
    // At most 110 samples, fewer in a shorter buffer. The loop runs backwards from the end, so the
    // very last sample becomes exactly 0.
    const int fade = std::min(size(), kSampleRate / 200);  // 5 ms
    for (int i = 0; i < fade; ++i) {
        samples_[samples_.size() - 1 - static_cast<std::size_t>(i)] *= static_cast<float>(i) / static_cast<float>(fade);
    }
}

float Noise::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits divided by 2^23 span 0 to just under 2, then shift down by 1. The state must
    // never be 0, where xorshift would stay; the constructor replaces a zero seed.
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

float Oscillator::Next(float frequency) {
    const double p = phase_;
    phase_ += static_cast<double>(frequency) / kSampleRate;
    // Taking off the floor keeps the phase in range even for a negative frequency.
    phase_ -= std::floor(phase_);
    switch (shape_) {
        case Shape::Sine: return static_cast<float>(std::sin(2 * kPi * p));
        case Shape::Square: return p < 0.5 ? 1.0f : -1.0f;
        case Shape::Saw: return static_cast<float>(2 * p - 1);
        case Shape::Triangle: return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
    }
    return 0;
}

float Percussive(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

float Window(float t, float start, float length, float edge) {
    const float u = t - start;
    if (u < 0 || u > length) return 0;
    // Limits each edge to half the length so that the two ramps cannot overlap.
    const float e = std::min(edge, length / 2);
    if (e <= 0) return 1;
    if (u < e) return 0.5f - 0.5f * static_cast<float>(std::cos(kPi * u / e));
    if (u > length - e) return 0.5f - 0.5f * static_cast<float>(std::cos(kPi * (length - u) / e));
    return 1;
}

LowPass::LowPass(float cutoffHz)
    : a_(static_cast<float>(1.0 - std::exp(-2 * kPi * static_cast<double>(cutoffHz) / kSampleRate))) {}

float LowPass::Next(float x) {
    y_ += a_ * (x - y_);
    return y_;
}

}  // namespace soundgen
