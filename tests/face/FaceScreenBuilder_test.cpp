// The face screen end to end: packets from the dongle, through the link and the store, to what
// the face shows and plays.

#include "face/FaceScreenBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Color.h"
#include "engine/Backends.h"
#include "engine/Scene.h"
#include "support/fakes/FakeAssets.h"
#include "support/fakes/FakeAudioOut.h"
#include "support/fakes/FakeBlePlugin.h"
#include "support/Stage.h"
#include "platform/files/FileAssets.h"

namespace {

using engine::Quat;
using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;
using Orbenix::Face::FaceRig;
using Orbenix::Face::FaceScreen;
using Orbenix::Face::FaceScreenBuilder;

using testsupport::kFrame;
// The address stands for the connected dongle: the constructor connects with it and Notify passes
// the same one, so packets arrive as coming from the peer the link knows.
constexpr const char* kDongle = "C0:FF:EE:00:00:01";

// The committed clip files, and sounds made up in memory.
class TestAssets : public engine::Assets {
public:
    // The clip is added under the path "Sounds/boing", while the audio output later reports it by
    // the short name "boing".
    TestAssets() { sounds.AddSilentClip("Sounds/boing", 0.5f); }
    engine::AudioClipRef LoadAudioClip(std::string_view path) override { return sounds.LoadAudioClip(path); }
    std::optional<std::string> LoadText(std::string_view path) override { return files.LoadText(path); }

    // Text comes from the real asset directory, so the tests run against the committed clips and
    // fail if one is missing or unreadable.
    platform::files::FileAssets files{ZELTO_SOURCE_ASSETS_DIR};
    testsupport::fakes::FakeAssets sounds;
};

// A SYNC packet for the face with write instructions only.
std::vector<std::uint8_t> Sync(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> writes) {
    // The second byte is a placeholder for the length, which is only known once the key and value
    // pairs have been appended.
    std::vector<std::uint8_t> packet{FaceState::Type, 0, 1, 2, FaceState::SYNC_STATE_PACKET_CODE};
    for (const auto& [key, value] : writes) {
        packet.push_back(key);
        packet.push_back(value);
    }
    // The length leaves out the four bytes before the packet code. Two writes give 5 + 2 x 2 = 9
    // bytes in all, so the length byte is 5: the code and two pairs.
    packet[1] = static_cast<std::uint8_t>(packet.size() - 4);
    return packet;
}

class FaceScreenTest : public ::testing::Test {
protected:
    FaceScreenTest() {
        // The first dart or automatic blink would come after 100 s, far beyond what a test steps
        // through, so random movement cannot disturb the measured angles.
        screen.eyeTargetSetter.EYEDART_PERIOD = {100, 100};  // no darts: the gaze is exact
        screen.procAnim.AUTOBLINK_PERIOD = {100, 100};       // only the blink the dongle asks for
        link.TryConnect("ZeltoDongleABC", kDongle);
        // The connection is only finished when the fake radio reports the service and both
        // characteristics, so this has to follow TryConnect.
        radio.CompleteConnection(FaceState::DONGLE_SERVICE_UUID,
                                 {FaceState::DONGLE_READ_CHARACTERISTIC_UUID, FaceState::DONGLE_WRITE_CHARACTERISTIC_UUID});
        radio.writes.clear();  // the greeting
        // A few frames let the components start and settle before a test sends its first packet.
        for (int i = 0; i < 5; ++i) scene.Step(kFrame);
    }
    void Notify(const std::vector<std::uint8_t>& packet) {
        link.CharacteristicUpdateCallback(kDongle, FaceState::DONGLE_READ_CHARACTERISTIC_UUID, packet);
    }
    // Angle of the right upper lid from closed, frame by frame over `seconds`.
    std::vector<float> TraceRightLid(float seconds) {
        std::vector<float> trace;
        for (float t = 0; t < seconds; t += kFrame) {
            scene.Step(kFrame);
            // The sample is taken after the step, so entry 0 already shows the lid one frame into
            // the trace.
            trace.push_back(engine::Angle(screen.rig.r_upperLid.localRotation(), FaceRig::kUpperLidClosed));
        }
        return trace;
    }

    // Declaration order matters from here on. The fakes come before the backends that point at
    // them, and the backends before the scene whose components use them; destruction runs the
    // other way round, so nothing outlives what it refers to.
    testsupport::fakes::FakeBlePlugin radio;
    testsupport::fakes::FakeAudioOut audio;
    TestAssets assets;
    engine::ScopedBackends backends{{.blePlugin = &radio, .audioOut = &audio, .assets = &assets}};
    engine::Scene scene;
    engine::GameObject& panel = scene.CreateObject("PanelCentralZelto");
    CentralZeltoScript& link = panel.AddComponent<CentralZeltoScript>();
    engine::GameObject& holder = scene.CreateObject("FaceScene", "SceneHolder");
    FaceScreen screen = FaceScreenBuilder::Build(holder, assets);
};

TEST_F(FaceScreenTest, DonglePacketsDriveWhatTheFaceShowsAndPlays) {
    // Without the clips the GetState pointers below could not be relied on, so the test stops here
    // and prints the builder's own error.
    ASSERT_TRUE(screen.clipsLoaded) << screen.error;
    // Happy at full weight, the left eye's goal to the right (x = 150 / 200 x 12 - 6 = 3), a green
    // iris; then a blink of the right eye (128 -> 1.25 s) and the "boing" sound.
    Notify(Sync({{FaceState::EMOTION_HAPPY, 255},
                 {FaceState::FOCUS_GOAL_LEFT_X, 150},
                 {FaceState::FOCUS_GOAL_LEFT_Y, 100},
                 {FaceState::IRIS_COLOUR_R, 10},
                 {FaceState::IRIS_COLOUR_G, 200},
                 {FaceState::IRIS_COLOUR_B, 30},
                 {FaceState::IRIS_COLOUR_A, 255}}));
    ASSERT_EQ(radio.writes.size(), 1u);  // the reply: the face's header alone
    EXPECT_EQ(radio.writes[0].data, (std::vector<std::uint8_t>{3, FaceState::Type, 1, 0}));

    // 45 frames are 1.5 s, enough for the clip weights to reach their targets exactly and for the
    // gaze to settle.
    for (int i = 0; i < 45; ++i) scene.Step(kFrame);
    const auto* happy = screen.rig.anim.GetState("pose_happy");
    const auto* neutral = screen.rig.anim.GetState("default");
    EXPECT_EQ(happy->weight, 1.0f);
    EXPECT_TRUE(happy->enabled);
    EXPECT_FALSE(neutral->enabled);
    // The eye's local rotation is the inverse of the look rotation, so the expected value has to
    // be inverted as well.
    const Quat towardGoal = engine::Inverse(engine::LookRotation({3, 0, FaceRig::kFocusDistance}));
    EXPECT_LT(engine::Angle(screen.rig.l_eye.localRotation(), towardGoal), 0.05f);
    // This checks the direction itself, so a mirrored convention shared by the rig and the
    // expected rotation would still be noticed.
    EXPECT_GT((screen.rig.l_eye.localRotation() * FaceRig::kFront).x, 0.25f);  // toward the viewer's right
    EXPECT_LT(engine::Angle(screen.rig.r_eye.localRotation(), Quat::identity()), 0.05f);
    // The channels are divided as doubles and then narrowed to float, because the comparison is
    // exact and has to match to the last bit.
    EXPECT_EQ(screen.rig.irisMaterial->color(),
              (engine::Color{static_cast<float>(10 / 255.0), static_cast<float>(200 / 255.0),
                             static_cast<float>(30 / 255.0), 1}));
    // The packet held no lid colour, so the iris colour must not have spilled over onto the lids.
    EXPECT_EQ(screen.rig.eyelidMaterial->color(), engine::Color::FromBytes(62, 70, 96, 255));

    // The happy pose's own key for this lid is the place it has to return to after the blink.
    Quat poseUpperRight{};
    for (const auto& track : happy->clip().tracks) {
        if (track.node == FaceRig::kRightUpperLidPath) poseUpperRight = engine::SampleTrack(track, 0);
    }
    // Taken before the blink is sent, as the reference for the eye that must not move.
    const Quat leftBefore = screen.rig.l_upperLid.localRotation();

    Notify(Sync({{FaceState::MANUAL_BLINK_RIGHT, 128}, {FaceState::SOUND_TO_PLAY, 3}}));
    // 2.5 s is twice the length of the blink, which leaves the lid time to settle back on the
    // pose.
    const std::vector<float> fromClosed = TraceRightLid(2.5f);
    const auto closest = std::min_element(fromClosed.begin(), fromClosed.end());
    EXPECT_LT(*closest, 1.0f);  // closed
    const float closedAt = static_cast<float>(closest - fromClosed.begin()) * kFrame;
    // Closing takes half of the blink: 1.25 / 2 = 0.625 s. The margin of 0.1 s is three frames.
    EXPECT_NEAR(closedAt, 0.625f, 0.1f);
    EXPECT_GT(fromClosed.back(), 30.0f);  // open again
    EXPECT_LT(engine::Angle(screen.rig.r_upperLid.localRotation(), poseUpperRight), 0.5f);
    EXPECT_LT(engine::Angle(screen.rig.l_upperLid.localRotation(), leftBefore), 0.5f);  // the other eye stayed

    // One request gives one sound, although the scene has stepped through 2.5 s of frames since.
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0].clip, "boing");
    // The request is back at 0 once it has been served, which keeps later frames from playing it
    // again.
    EXPECT_EQ(FaceState::SoundToPlay, 0);
    // The first reply is still in the list, so 2 means exactly one more for the second packet.
    EXPECT_EQ(radio.writes.size(), 2u);
}

TEST_F(FaceScreenTest, AnEmotionAnimationPlaysAndTheFaceReturnsToItsPoses) {
    // With the scaling of the first test, a goal byte of 0 is 0 / 200 x 12 - 6 = -6, well off
    // centre, so the check for 0 at the end shows a real reset.
    Notify(Sync({{FaceState::EMOTION_LAUGH, 255}, {FaceState::FOCUS_GOAL_RIGHT_X, 0}}));
    scene.Step(kFrame);
    ASSERT_TRUE(screen.procAnim.IS_PLAYING_ANIMATION);
    // About 2 s in, the weights have eased over but the 4.5 s countdown is still running.
    for (int i = 0; i < 60; ++i) scene.Step(kFrame);
    EXPECT_EQ(screen.rig.anim.GetState("anim_laugh")->weight, 1.0f);
    EXPECT_NEAR(screen.procAnim.PROC_EYE_TARGET_WEIGHT, 0.0f, 1e-5);  // the clip moves the eyes
    // Another 4 s bring the total to about 6 s, past the end of the countdown.
    for (int i = 0; i < 120; ++i) scene.Step(kFrame);
    EXPECT_FALSE(screen.procAnim.IS_PLAYING_ANIMATION);
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_LAUGH), 0.0f);
    EXPECT_EQ((*FaceState::FocusGoalRight())[0], 0.0f);
    // The ended clip only fades from here; two more seconds let it drop out and be disabled while
    // the default takes over.
    for (int i = 0; i < 60; ++i) scene.Step(kFrame);
    EXPECT_FALSE(screen.rig.anim.GetState("anim_laugh")->enabled);
    EXPECT_EQ(screen.rig.anim.GetState("default")->weight, 1.0f);
}

}  // namespace
