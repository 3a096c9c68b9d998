/*
 * Tests SoundPlayer, which takes a sound id from the store after the instruction event, loads the
 * clip and starts it on the next free source of a pool. The fixture sets up three sources and a
 * recording audio device; Request writes the id and raises the event, and a scene step then lets
 * the player act. The stored id and the event are static, so they are not tied to one fixture.
 */
#include "face/SoundPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Assets.h"
#include "engine/Build.h"
#include "engine/Input.h"
#include "support/LogCapture.h"
#include "support/Stage.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;
using Orbenix::Face::SoundPlayer;

using testsupport::kFrame;

// A player with a pool of three sources, on a recording audio device with every sound of the
// table but "woof" (id 16) available, each 2 s long.
class SoundPlayerTest : public ::testing::Test, public testsupport::Stage {
protected:
    SoundPlayerTest() {
        for (const auto& [id, name] : FaceState::SOUNDS) {
            if (name != "woof") assets.AddSilentClip("Sounds/" + std::string(name), 2.0f);
        }
        for (int i = 0; i < 3; ++i) sources.push_back(&screen.CreateChild("voice").AddComponent<engine::AudioSource>());
        player.audioSources = sources;
        // This step lets the components start before the first request.
        scene.Step(kFrame);
    }
    void Request(std::uint8_t id) {
        // The id has to be in the store before the event goes out, because the event itself
        // carries no id.
        FaceState::SoundToPlay = id;
        CentralZeltoScript::OnInstructionsChange.Raise();
    }
    // Turns the recorded source ids into pool indices, in the order of playing, so a test can tell
    // which source was taken.
    std::vector<std::size_t> SourcesPlayed() const {
        std::vector<std::size_t> out;
        for (const auto& p : audio.played) {
            for (std::size_t i = 0; i < sources.size(); ++i) {
                if (sources[i]->id() == p.sourceId) out.push_back(i);
            }
        }
        return out;
    }

    engine::GameObject& screen = scene.CreateObject("FaceScene");
    FaceState& store = screen.AddComponent<FaceState>();
    SoundPlayer& player = screen.AddComponent<SoundPlayer>();
    std::vector<engine::AudioSource*> sources;
};

TEST_F(SoundPlayerTest, SuccessiveSoundsGoRoundThePool) {
    for (std::uint8_t id : std::initializer_list<std::uint8_t>{1, 3, 12, 2}) {
        audio.busyUntil.clear();  // the last sound has finished
        Request(id);
        scene.Step(kFrame);
    }
    EXPECT_EQ(SourcesPlayed(), (std::vector<std::size_t>{0, 1, 2, 0}));
    ASSERT_EQ(audio.played.size(), 4u);
    EXPECT_EQ(audio.played[1].clip, "boing");
    EXPECT_EQ(assets.requests[1], "Sounds/boing");
    EXPECT_EQ(FaceState::SoundToPlay, 0);
}

TEST_F(SoundPlayerTest, ABusySourceIsSkippedNotInterrupted) {
    audio.busyUntil[sources[0]->id()] = 100;
    Request(5);
    scene.Step(kFrame);
    EXPECT_EQ(SourcesPlayed(), (std::vector<std::size_t>{1}));
    // Source 0 is passed over and source 1 plays: two sources were tried, and the next search
    // starts at index 2.
    EXPECT_EQ(player.audioSourceQueueCount, 2);
    EXPECT_EQ(player.tempCounter, 2);
}

TEST_F(SoundPlayerTest, WithEverySourceBusyTheSoundIsDroppedAfterOneRound) {
    for (auto* s : sources) audio.busyUntil[s->id()] = 100;
    player.audioSourceQueueCount = 1;
    Request(5);
    scene.Step(kFrame);
    EXPECT_TRUE(audio.played.empty());
    // Starting at 1, the search goes 1, 2, 0 and is back at 1 after one round. The request is
    // cleared as well, so the sound is not kept for later.
    EXPECT_EQ(player.audioSourceQueueCount, 1);
    EXPECT_EQ(FaceState::SoundToPlay, 0);
}

TEST_F(SoundPlayerTest, IdsOutsideTheTableStayInTheStore) {
    for (std::uint8_t id : std::initializer_list<std::uint8_t>{0, 19, 200}) {
        Request(id);
        scene.Step(kFrame);
        // Unlike a dropped sound, an id outside the table is not cleared, and no clip is looked up
        // for it.
        EXPECT_EQ(FaceState::SoundToPlay, id);
    }
    EXPECT_TRUE(audio.played.empty());
    EXPECT_TRUE(assets.requests.empty());
}

TEST_F(SoundPlayerTest, AMissingResourceLeavesTheSourceSilentAndClearsTheRequest) {
    Request(16);  // "woof" has no clip
    scene.Step(kFrame);
    EXPECT_EQ(player.clipToPlay, nullptr);
    EXPECT_EQ(FaceState::SoundToPlay, 0);
    // The missing clip still uses up its turn: the queue moves from 0 to 1.
    EXPECT_EQ(player.audioSourceQueueCount, 1);
    EXPECT_EQ(sources[0]->clip, nullptr);
}

TEST_F(SoundPlayerTest, SeveralEventsInOneFrameStartOneSound) {
    Request(1);
    Request(2);
    Request(2);
    scene.Step(kFrame);
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0].clip, "angry");
}

TEST_F(SoundPlayerTest, TheSpaceKeyPlaysRandomSoundsInDevelopmentOnly) {
    engine::Input::SetKey(engine::KeyCode::Space, true);
    scene.Step(kFrame);
    EXPECT_TRUE(audio.played.empty());

    engine::Build::SetDevelopment(true);
    testsupport::LogCapture log;
    for (int i = 0; i < 5; ++i) scene.Step(kFrame);  // three idle sources, then all busy
    engine::Input::SetKey(engine::KeyCode::Space, false);
    // The held key logs and tries a sound in each of the five frames, but the 2 s clips keep the
    // three sources busy, so the last two frames start nothing.
    EXPECT_EQ(audio.played.size(), 3u);
    EXPECT_EQ(log.Count(engine::LogType::Log), 5u);
    EXPECT_TRUE(log.Contains("Test!"));
    for (const auto& p : audio.played) EXPECT_NE(p.clip, "");
}

}  // namespace
