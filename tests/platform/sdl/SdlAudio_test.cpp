// Sound without a device: SDL's dummy audio driver stands in for one.

#include "platform/sdl/SdlAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace platform::sdl {
namespace {

TEST(SdlAudio, PlaysOnOneChannelPerSourceAndStops) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio;
    ASSERT_TRUE(audio.Open(0.5f));
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "beep";
    clip->sampleRate = 22050;
    clip->samples.assign(22050, 0.25f);  // one second
    audio.Play(7, clip);
    audio.Play(8, clip);
    EXPECT_TRUE(audio.IsPlaying(7));
    EXPECT_TRUE(audio.IsPlaying(8));
    EXPECT_FALSE(audio.IsPlaying(9));
    audio.Stop(7);
    EXPECT_FALSE(audio.IsPlaying(7));
    EXPECT_TRUE(audio.IsPlaying(8));
    audio.Play(8, nullptr);  // no clip: the source falls silent
    EXPECT_FALSE(audio.IsPlaying(8));
}

}  // namespace
}  // namespace platform::sdl
