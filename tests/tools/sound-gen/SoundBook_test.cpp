/*
 * Checks the generated sounds by measuring their samples, and the WAV encoder by reading its bytes
 * back. The sounds are made afresh in each test that needs them, so comparing two sets shows
 * whether generation is repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "SoundBook.h"
#include "Wav.h"

namespace {

// The dominant pitch, roughly: the number of sign changes per second over the first half.
double ZeroCrossingsPerSecond(const std::vector<float>& s) {
    int crossings = 0;
    const std::size_t half = s.size() / 2;
    // Zero counts as positive, so silence gives no crossings. A plain tone changes sign twice per
    // cycle: 440 Hz comes out near 880, which is good enough for comparing sounds.
    for (std::size_t i = 1; i < half; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings / (static_cast<double>(half) / soundgen::kSampleRate);
}

TEST(SoundBook, EveryNameOfTheLinkSoundTableHasAShortAudibleSound) {
    const std::vector<std::string> expected = {"alarm", "angry", "boing", "buzz", "chimp", "drum",
                                               "elephant", "escape", "laught", "offsound", "onsound", "pling",
                                               "running", "theEnd", "twirly", "woof", "fart1", "fart2"};
    const auto sounds = soundgen::MakeAllSounds();
    ASSERT_EQ(sounds.size(), expected.size());
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const auto& s = sounds[i];
        SCOPED_TRACE(s.name);
        // The order is checked as well as the names.
        EXPECT_EQ(s.name, expected[i]);
        EXPECT_GE(s.buffer.seconds(), 0.3f);
        EXPECT_LE(s.buffer.seconds(), 1.5f);
        float peak = 0;
        double energy = 0;
        for (float v : s.buffer.samples()) {
            // This has to come before the peak: std::max keeps the old peak when the new value is
            // NaN, so a broken sample would otherwise pass unnoticed.
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
            energy += static_cast<double>(v) * v;
        }
        EXPECT_LE(peak, 1.0f);                     // no clipping
        EXPECT_GT(peak, 0.5f);                     // loud enough to hear
        // This is the mean square; 1e-3 corresponds to an effective level of about 0.03.
        EXPECT_GT(energy / s.buffer.size(), 1e-3);  // not a click in silence
        EXPECT_EQ(s.buffer.samples().back(), 0.0f);  // faded out, no click at the end
    }
}

TEST(SoundBook, SoundsAreDistinctAndTheSameOnEveryRun) {
    const auto a = soundgen::MakeAllSounds();
    const auto b = soundgen::MakeAllSounds();
    std::set<std::pair<int, long>> shapes;  // (length, rough pitch)
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].buffer.samples(), b[i].buffer.samples()) << a[i].name;
        // Dividing by 20 before rounding puts sounds of equal length whose rates differ only
        // slightly into the same shape.
        shapes.emplace(a[i].buffer.size(), std::lround(ZeroCrossingsPerSecond(a[i].buffer.samples()) / 20));
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(a[i].buffer.samples(), a[j].buffer.samples());
    }
    // With 18 sounds, this leaves room for two to share a shape with another.
    EXPECT_GE(shapes.size(), 16u) << "sounds should differ in length or pitch, not only in detail";
}

TEST(Wav, HeaderDescribesSixteenBitMonoAndSamplesAreClippedAndRounded) {
    const std::vector<float> samples = {0.0f, 1.0f, -1.0f, 2.0f, 0.5f, NAN};
    const auto bytes = soundgen::EncodeWav(samples, 22050);
    // A header of 44 bytes and six samples of two bytes make 56, so the size field at offset 4
    // must read 48.
    ASSERT_EQ(bytes.size(), 44u + samples.size() * 2);
    // Both readers take the low byte first, as WAV stores its numbers.
    auto u16 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | (u16(at + 2) << 16)); };
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 1);       // mono
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(28), 44100u);  // bytes per second
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32(40), samples.size() * 2);
    // 2.0 is clipped to the same value as 1.0, and full scale is 32767 on both sides, so -1.0 does
    // not reach -32768. 0.5 gives 16383.5, which rounds to 16384, and NaN becomes silence.
    const std::int16_t expected[] = {0, 32767, -32767, 32767, 16384, 0};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(static_cast<std::int16_t>(u16(44 + 2 * i)), expected[i]) << i;
    }
}

}  // namespace
