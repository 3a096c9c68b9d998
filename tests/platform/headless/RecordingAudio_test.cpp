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

}  // namespace
}  // namespace platform::headless
