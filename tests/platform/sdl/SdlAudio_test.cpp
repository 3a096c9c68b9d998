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

TEST(SdlAudio, VoicesAreSummedAtTheVolumeClippedAndEachEndsOnItsOwn) {
    const std::int16_t loud[] = {30000, 30000, -30000, -30000};
    const std::int16_t quiet[] = {1000, -1000};
    Voice voices[] = {{loud, 4, 0}, {quiet, 2, 0}, {}};
    std::int16_t out[6] = {};
    MixVoices(voices, out, 64);  // half volume
    EXPECT_EQ(out[0], 15500);
    EXPECT_EQ(out[1], 14500);
    EXPECT_EQ(out[2], -15000);  // the quiet one has ended
    EXPECT_EQ(out[4], 0);       // both have
    EXPECT_FALSE(voices[0].playing());
    std::int16_t full[1] = {};
    Voice both[] = {{loud, 4, 0}, {loud, 4, 0}};
    MixVoices(both, full, 128);
    EXPECT_EQ(full[0], 32767) << "clipped, not wrapped";
}

}  // namespace
}  // namespace platform::sdl
