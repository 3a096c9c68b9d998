/*
 * Pins down the process-wide face store: its start values, its fixed set of weight keys, the
 * limits on its text, and the names people type for its keys and sounds. The values are reached
 * through static calls on FaceState, so they outlive a test and pass into the next one. Tests that
 * depend on start values therefore reset the store first, or plant a different value and look for
 * the reset to undo it. One test drives the store through a component in a scene and needs a
 * sensor backend; the last compares the engine's name tables with the FaceState constants.
 */
#include "ble/FaceState.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Backends.h"
#include "engine/Scene.h"
#include "engine/StateNames.h"
#include "support/fakes/FakeSensors.h"
#include "metrics/MetricsMonitor.h"

namespace {

using Orbenix::BleCommunication::FaceState;

// Returns the keys in the map's own iteration order, so comparing the result with a list checks
// order and count as well as membership.
std::vector<std::uint8_t> KeysOf(const Orbenix::BleCommunication::EmotionPoseMap& map) {
    std::vector<std::uint8_t> keys;
    for (const auto& [key, weight] : map) keys.push_back(key);
    return keys;
}

TEST(FaceState, ResetStateGivesTheStartValues) {
    // Moves several values off their defaults first; otherwise the checks below could pass without
    // ResetState writing anything.
    FaceState::SetModuleName("SomebodysRobotFace01");
    FaceState::SetFirmwareVersion(9);
    FaceState::SetFaceStatus(3);
    FaceState::SoundToPlay = 4;
    FaceState::SetManualBlinkRight(1.5f);
    FaceState::ResetState();

    EXPECT_EQ(FaceState::FirmwareVersion(), 1);
    EXPECT_EQ(FaceState::RadioID(), 1);
    EXPECT_EQ(FaceState::FaceStatus(), 0);
    EXPECT_EQ(FaceState::ModuleName(), "");
    EXPECT_EQ(FaceState::SoundToPlay, 0);
    EXPECT_EQ(FaceState::ManualBlinkRight(), 0.0f);
    EXPECT_EQ(*FaceState::IrisColour(), (FaceState::Colour{250, 150, 5, 255}));
    EXPECT_EQ(*FaceState::EyelidColour(), (FaceState::Colour{62, 70, 96, 255}));
    EXPECT_EQ(*FaceState::EyeballColour(), (FaceState::Colour{255, 255, 255, 255}));
    EXPECT_EQ(*FaceState::PupilColour(), (FaceState::Colour{0, 0, 0, 255}));
    EXPECT_EQ(*FaceState::FocusGoalLeft(), (FaceState::FocusGoal{0, 0, 0}));
    EXPECT_EQ(*FaceState::FocusGoalRight(), (FaceState::FocusGoal{0, 0, 0}));
    EXPECT_NE(FaceState::IrisColour(), FaceState::EyelidColour());  // separate arrays

    EXPECT_EQ(KeysOf(FaceState::EmotionPoses),
              (std::vector<std::uint8_t>{46, 47, 48, 49, 50, 51, 52, 53, 108, 109, 110, 111, 112, 113}));
    for (const auto& [key, weight] : FaceState::EmotionPoses) {
        // A reset face is fully in its default pose, not blank: that one weight is 1 and the other
        // thirteen are 0.
        EXPECT_EQ(weight, key == FaceState::EMOTION_DEFAULT ? 1.0f : 0.0f) << int(key);
    }
    EXPECT_EQ(FaceState::SerialNumber, "FACE");
    EXPECT_EQ(FaceState::Type, 5);
}

TEST(FaceState, ResetReplacesTheArraysSoOldReferencesLoseTheirChanges) {
    FaceState::ResetState();
    // Holding these pointers keeps the old arrays allocated across the second reset, so the new
    // arrays cannot land at the same addresses and the inequality below means something.
    auto oldIris = FaceState::IrisColour();
    auto oldFocus = FaceState::FocusGoalLeft();
    FaceState::ResetState();
    (*oldIris)[0] = 1;
    (*oldFocus)[0] = 3.0f;
    EXPECT_NE(oldIris, FaceState::IrisColour());
    // Had the reset refilled the arrays in place, the writes through the old pointers would show
    // here as 1 and 3.
    EXPECT_EQ((*FaceState::IrisColour())[0], 250);
    EXPECT_EQ((*FaceState::FocusGoalLeft())[0], 0.0f);
}

TEST(FaceState, WeightResetsClearAllOrOnlyTheAnimations) {
    FaceState::ResetState();
    FaceState::ResetWeights();
    // Unlike ResetState, ResetWeights clears the default pose too, leaving no weight at 1.
    for (const auto& [key, weight] : FaceState::EmotionPoses) EXPECT_EQ(weight, 0.0f) << int(key);

    for (auto& [key, weight] : FaceState::EmotionPoses) weight = 1.0f;
    FaceState::ResetAnimationWeights();
    for (const auto& [key, weight] : FaceState::EmotionPoses) {
        // The animations are keys 108 to 113. With the weights all raised to 1, the six of them
        // drop to 0 while the eight poses 46 to 53 keep their 1.
        EXPECT_EQ(weight, key >= 108 ? 0.0f : 1.0f) << int(key);
    }
}

TEST(FaceState, EmotionPosesNeverGainKeys) {
    // This key is not among the fourteen, so the write is refused with false, the read gives 0 and
    // the size stays the same. Code that writes weights by key can rely on the map not growing.
    EXPECT_FALSE(FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_1_2_5, 1.0f));
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_1_2_5), 0.0f);
    EXPECT_EQ(FaceState::EmotionPoses.size(), 14u);
}

TEST(FaceState, ModuleNameKeepsAtMostTheTwentyCharactersTheLinkCarries) {
    FaceState::SetModuleName("abcdefghijklmnopqrstuvwxyz");
    // The 26 letters are cut to the first 20, a to t; a long name is shortened, not rejected. The
    // reset afterwards empties the name for later tests.
    EXPECT_EQ(FaceState::ModuleName(), "abcdefghijklmnopqrst");
    FaceState::ResetState();
}

TEST(FaceState, FullUUIDJoinsTheSharedBase) {
    EXPECT_EQ(FaceState::FullUUID("fa00"), FaceState::DONGLE_SERVICE_UUID);
    EXPECT_EQ(FaceState::FullUUID("fa01"), "0000fa01-0000-1000-8000-00805f9b34fb");
    // The short id goes between "0000" and the common tail as it is. Its length and digits are the
    // caller's concern: "x" yields a string that is no valid UUID.
    EXPECT_EQ(FaceState::FullUUID("x"), "0000x-0000-1000-8000-00805f9b34fb");  // not checked
}

TEST(FaceState, TheComponentResetsWhenItWakesAndWheneverItIsEnabled) {
    testsupport::fakes::FakeSensors sensors;
    // Installed before the scene exists, so the component already finds these sensors when it
    // wakes.
    const engine::ScopedBackends installed({.sensors = &sensors});
    sensors.orientation = engine::ScreenOrientation::LandscapeLeft;
    {
        engine::Scene scene;
        auto& holder = scene.CreateObject("FaceState");
        FaceState::SetFaceStatus(7);
        auto& face = holder.AddComponent<FaceState>();
        // The 7 written just before is gone as soon as AddComponent returns; no frame has to be
        // stepped.
        EXPECT_EQ(FaceState::FaceStatus(), 0);
        EXPECT_EQ(Orbenix::Metrics::MetricsMonitor::StartScreenOrientation(), 3);

        FaceState::SetFaceStatus(7);
        face.SetEnabled(false);
        // Disabling leaves the store alone; the reset comes with the enabling that follows.
        EXPECT_EQ(FaceState::FaceStatus(), 7);
        face.SetEnabled(true);
        EXPECT_EQ(FaceState::FaceStatus(), 0);

        FaceState::SetFaceStatus(7);
        // Switching the whole object off and on counts as enabling the component again, though its
        // own enabled flag was not touched.
        holder.SetActive(false);
        holder.SetActive(true);
        EXPECT_EQ(FaceState::FaceStatus(), 0);
    }
}

// The names people write for keys and sounds are the link's own keys and sounds.
TEST(FaceState, TheStatesNamesStandForItsKeysAndSounds) {
    using FS = FaceState;
    // A name that covers several bytes stands for the first of them: a colour for its R key, the
    // serial for its address 0.
    const struct {
        const char* name;
        std::uint8_t key;
    } keys[] = {{"default", FS::EMOTION_DEFAULT}, {"angry", FS::EMOTION_ANGRY}, {"happy", FS::EMOTION_HAPPY},
                {"sad", FS::EMOTION_SAD}, {"tired", FS::EMOTION_TIRED}, {"surprise", FS::EMOTION_SURPRISE},
                {"fear", FS::EMOTION_FEAR}, {"disgust", FS::EMOTION_DISGUST}, {"laugh", FS::EMOTION_LAUGH},
                {"talk", FS::EMOTION_TALK}, {"happy-surprise", FS::EMOTION_HAPPY_SURPRISED},
                {"shock-cry", FS::EMOTION_SHOCK_CRY}, {"rage", FS::EMOTION_RAGE}, {"sleep", FS::EMOTION_SLEEP},
                {"focus-left-x", FS::FOCUS_GOAL_LEFT_X}, {"focus-left-y", FS::FOCUS_GOAL_LEFT_Y},
                {"focus-right-x", FS::FOCUS_GOAL_RIGHT_X}, {"focus-right-y", FS::FOCUS_GOAL_RIGHT_Y},
                {"iris", FS::IRIS_COLOUR_R}, {"eyelid", FS::EYELID_COLOUR_R}, {"eyeball", FS::EYEBALL_COLOUR_R},
                {"pupil", FS::PUPIL_COLOUR_R}, {"sound", FS::SOUND_TO_PLAY}, {"vibrate", FS::VIBRATE},
                {"blink-left", FS::MANUAL_BLINK_LEFT}, {"blink-right", FS::MANUAL_BLINK_RIGHT},
                {"serial", FS::SERIAL_NUMBER_ADR_0}, {"type", FS::TYPE_ADR}, {"battery", FS::BATTERY_LEVEL},
                {"battery-status", FS::BATTERY_STATUS}, {"orientation", FS::ORIENTATION_CURRENT},
                {"compass", FS::COMPASS_CURRENT_0}, {"acceleration", FS::ACCELERATION_X_0},
                {"user-acceleration", FS::USER_ACCELERATION_X_0}, {"touches", FS::CURRENT_TOUCH_COUNT},
                {"tap-pressure", FS::CURRENT_TAP_PRESSURE}, {"tap-x", FS::CURRENT_TAP_POSITION_X},
                {"tap-y", FS::CURRENT_TAP_POSITION_Y}, {"longitude", FS::LONGITUDE_0}, {"latitude", FS::LATITUDE_0},
                {"altitude", FS::ALTITUDE_0}};
    // Equal sizes plus a successful lookup for each row mean that a name added to the engine's
    // table without a row here fails the test.
    EXPECT_EQ(engine::dongle::StateNames().size(), std::size(keys));
    for (const auto& k : keys) {
        const auto* name = engine::dongle::FindStateName(k.name);
        ASSERT_NE(name, nullptr) << k.name;
        EXPECT_EQ(name->key, k.key) << k.name;
    }
    const auto sounds = engine::dongle::SoundNames();
    // Stops here on a mismatch because the loop indexes by id. Sound ids start at 1 and the list
    // at 0, so id 3 is found at index 2.
    ASSERT_EQ(sounds.size(), FS::SOUNDS.size());
    for (const auto& [id, clip] : FS::SOUNDS) EXPECT_EQ(sounds[id - 1u], clip) << int{id};
}

}  // namespace
