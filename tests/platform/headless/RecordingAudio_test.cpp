#include "platform/headless/RecordingAudio.h"

#include <gtest/gtest.h>

namespace platform::headless {
namespace {

TEST(RecordingAudio, AVoicePlaysForItsClipsLengthOfFaceTimeAndEveryPlayIsWrittenDown) {
    double now = 1.5;
    RecordingAudio audio([&] { return now; });
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "boing";
    clip->sampleRate = 1000;
    clip->samples.assign(500, 0.0f);  // half a second

    audio.Play(3, clip);
    EXPECT_TRUE(audio.IsPlaying(3));
    EXPECT_FALSE(audio.IsPlaying(4));
    now = 1.99;
    EXPECT_TRUE(audio.IsPlaying(3));
    now = 2.0;
    EXPECT_FALSE(audio.IsPlaying(3));

    audio.Play(4, clip);
    audio.Stop(4);
    EXPECT_FALSE(audio.IsPlaying(4));
    audio.Play(5, nullptr);  // a source without a clip stays silent and is not a play
    EXPECT_FALSE(audio.IsPlaying(5));
    EXPECT_EQ(audio.Text(), "1.500 3 boing\n2.000 4 boing\n");
}

// A run of a million seconds plays a sound every few seconds: memory must not grow with it.
TEST(RecordingAudio, ALongRunKeepsTheLatestPlaysAndCountsEveryOne) {
    double now = 0;
    RecordingAudio audio([&] { return now; }, 2);
    auto clip = [](const char* name) {
        auto c = std::make_shared<engine::AudioClip>();
        c->name = name;
        c->sampleRate = 1000;
        return c;
    };
    const auto boing = clip("boing"), beep = clip("beep");
    for (int i = 0; i < 5; ++i) {
        now = i;
        audio.Play(1, i % 2 ? beep : boing);
    }
    EXPECT_EQ(audio.plays().size(), 2u);
    EXPECT_EQ(audio.totalPlays(), 5u);
    EXPECT_EQ(audio.Text(), "# 5 plays, the first 3 not listed\n# 2 beep\n# 3 boing\n3.000 1 beep\n4.000 1 boing\n");
}

}  // namespace
}  // namespace platform::headless
