/*
 * Checks that an audio source hands its clip to the installed audio output and counts as playing
 * until the clip's length has passed in scene time. Clips are put into the fake assets, loaded by
 * path and set on a source; Play then leaves a record in the fake output. The fakes are installed
 * before the scene is made and outlive it.
 */
#include "engine/Audio.h"

#include <gtest/gtest.h>

#include "engine/Assets.h"
#include "engine/Backends.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "support/fakes/FakeAssets.h"
#include "support/fakes/FakeAudioOut.h"

namespace {

using engine::AudioSource;
using engine::GameObject;

// Installs the fakes for one test and puts the stand-ins back after it.
struct InstalledFakes {
    testsupport::fakes::FakeAudioOut audio;
    testsupport::fakes::FakeAssets assets;
    // Declared last so that it is destroyed first: it was given the addresses of both fakes, which
    // must stay valid while they are installed.
    engine::ScopedBackends installed{{.audioOut = &audio, .assets = &assets}};
};

TEST(AudioSource, PlaysItsClipOnItsOwnVoiceForTheClipsLength) {
    InstalledFakes fakes;
    fakes.assets.AddSilentClip("Sounds/beep", 0.5f);
    engine::Scene scene;
    auto& object = scene.CreateObject("speaker");
    auto& a = object.AddComponent<AudioSource>();
    auto& b = object.AddComponent<AudioSource>();
    EXPECT_NE(a.id(), b.id());

    a.Play();  // no clip: nothing plays
    EXPECT_TRUE(fakes.audio.played.empty());

    // Moves the clock off zero, so the start time of 1.0 recorded below cannot be a mere default.
    scene.Step(1.0f);
    a.clip = engine::Resources::LoadAudioClip("Sounds/beep");
    ASSERT_NE(a.clip, nullptr);
    a.Play();
    ASSERT_EQ(fakes.audio.played.size(), 1u);
    EXPECT_EQ(fakes.audio.played[0].time, 1.0f);
    EXPECT_EQ(fakes.audio.played[0].sourceId, a.id());
    EXPECT_EQ(fakes.audio.played[0].clip, "beep");
    EXPECT_TRUE(a.isPlaying());
    EXPECT_FALSE(b.isPlaying());

    // Started at 1.0 with a length of 0.5: still playing at 1.25, done at 1.5, so the exact end
    // already counts as finished.
    scene.Step(0.25f);
    EXPECT_TRUE(a.isPlaying());
    scene.Step(0.25f);
    EXPECT_FALSE(a.isPlaying()) << "done once its 0.5 s have passed";
}

TEST(AudioSource, DisablingStopsTheVoiceAndACopyHasItsOwn) {
    InstalledFakes fakes;
    fakes.assets.AddSilentClip("Sounds/long", 10.0f);
    engine::Scene scene;
    auto& object = scene.CreateObject("speaker");
    auto& a = object.AddComponent<AudioSource>();
    a.clip = engine::Resources::LoadAudioClip("Sounds/long");

    GameObject& copyObject = scene.Instantiate(object);
    auto* copy = copyObject.GetComponent<AudioSource>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id(), a.id());
    EXPECT_EQ(copy->clip, a.clip);

    a.Play();
    copy->Play();
    // Both sources share one clip, so a stop that went by clip instead of by source would silence
    // the copy too.
    a.SetEnabled(false);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(copy->isPlaying());
}

TEST(PlatformAudioAndAssets, StandInsAreSilentAndEmpty) {
    const engine::ScopedBackends standIns({});
    engine::Scene scene;
    auto& source = scene.CreateObject("speaker").AddComponent<AudioSource>();
    auto clip = std::make_shared<engine::AudioClip>();
    clip->samples.assign(44100, 0.0f);
    source.clip = clip;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(engine::Resources::LoadAudioClip("Sounds/alarm"), nullptr);
    EXPECT_FALSE(engine::Platform::assets().LoadText("Clips/default.json").has_value());
}

}  // namespace
