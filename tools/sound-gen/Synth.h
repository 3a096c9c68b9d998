#pragma once
// Small building blocks for making sounds from nothing: oscillators, envelopes, noise and a
// mono buffer to mix them into. Every sound is computed from fixed seeds, so a build makes the
// same files byte for byte every time.

#include <cstdint>
#include <vector>

namespace soundgen {

inline constexpr int kSampleRate = 22050;

// A mono buffer of float samples, nominally -1..1.
class Buffer {
public:
    explicit Buffer(float seconds);
    int size() const { return static_cast<int>(samples_.size()); }
    float seconds() const { return static_cast<float>(samples_.size()) / kSampleRate; }
    float& operator[](int i) { return samples_[static_cast<std::size_t>(i)]; }
    float operator[](int i) const { return samples_[static_cast<std::size_t>(i)]; }
    const std::vector<float>& samples() const { return samples_; }

    // Scales the whole buffer so its loudest sample reaches peak, then fades the last few
    // milliseconds so a cut-off sound does not click.
    void Normalize(float peak = 0.85f);

private:
    std::vector<float> samples_;
};

// Deterministic white noise (xorshift); the same seed gives the same sequence.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float Next();  // uniform in [-1, 1]

private:
    std::uint32_t state_;
};

// An oscillator whose frequency may change every sample; it keeps its phase so sweeps are smooth.
class Oscillator {
public:
    enum class Shape { Sine, Square, Saw, Triangle };
    explicit Oscillator(Shape shape) : shape_(shape) {}
    float Next(float frequency);  // one sample at this frequency

private:
    Shape shape_;
    double phase_ = 0;  // 0..1
};

// Attack-decay envelope: rises linearly over attack seconds, then falls exponentially with the
// given time constant.
float Percussive(float t, float attack, float decay);
// 0 outside [start, start + length], a smooth bump (raised cosine edges of edge seconds) inside.
float Window(float t, float start, float length, float edge);
// One-pole low-pass filter state.
class LowPass {
public:
    explicit LowPass(float cutoffHz);
    float Next(float x);

private:
    float a_;
    float y_ = 0;
};

}  // namespace soundgen
