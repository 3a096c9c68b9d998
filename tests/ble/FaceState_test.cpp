#include "ble/FaceState.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Backends.h"
#include "engine/Scene.h"
#include "support/fakes/FakeSensors.h"
#include "metrics/MetricsMonitor.h"

namespace {

using Orbenix::BleCommunication::FaceState;

std::vector<std::uint8_t> KeysOf(const Orbenix::BleCommunication::EmotionPoseMap& map) {
    std::vector<std::uint8_t> keys;
    for (const auto& [key, weight] : map) keys.push_back(key);
    return keys;
}

TEST(FaceState, ResetStateGivesTheStartValues) {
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
        EXPECT_EQ(weight, key == FaceState::EMOTION_DEFAULT ? 1.0f : 0.0f) << int(key);
    }
    EXPECT_EQ(FaceState::SerialNumber, "FACE");
    EXPECT_EQ(FaceState::Type, 5);
}

TEST(FaceState, ResetReplacesTheArraysSoOldReferencesLoseTheirChanges) {
    FaceState::ResetState();
    auto oldIris = FaceState::IrisColour();
    auto oldFocus = FaceState::FocusGoalLeft();
    FaceState::ResetState();
    (*oldIris)[0] = 1;
    (*oldFocus)[0] = 3.0f;
    EXPECT_NE(oldIris, FaceState::IrisColour());
    EXPECT_EQ((*FaceState::IrisColour())[0], 250);
    EXPECT_EQ((*FaceState::FocusGoalLeft())[0], 0.0f);
}

TEST(FaceState, WeightResetsClearAllOrOnlyTheAnimations) {
    FaceState::ResetState();
    FaceState::ResetWeights();
    for (const auto& [key, weight] : FaceState::EmotionPoses) EXPECT_EQ(weight, 0.0f) << int(key);

    for (auto& [key, weight] : FaceState::EmotionPoses) weight = 1.0f;
    FaceState::ResetAnimationWeights();
    for (const auto& [key, weight] : FaceState::EmotionPoses) {
        EXPECT_EQ(weight, key >= 108 ? 0.0f : 1.0f) << int(key);
    }
}

TEST(FaceState, EmotionPosesNeverGainKeys) {
    EXPECT_FALSE(FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_1_2_5, 1.0f));
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_1_2_5), 0.0f);
    EXPECT_EQ(FaceState::EmotionPoses.size(), 14u);
}

TEST(FaceState, ModuleNameKeepsAtMostTheTwentyCharactersTheLinkCarries) {
    FaceState::SetModuleName("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(FaceState::ModuleName(), "abcdefghijklmnopqrst");
    FaceState::ResetState();
}

TEST(FaceState, FullUUIDJoinsTheSharedBase) {
    EXPECT_EQ(FaceState::FullUUID("fa00"), FaceState::DONGLE_SERVICE_UUID);
    EXPECT_EQ(FaceState::FullUUID("fa01"), "0000fa01-0000-1000-8000-00805f9b34fb");
    EXPECT_EQ(FaceState::FullUUID("x"), "0000x-0000-1000-8000-00805f9b34fb");  // not checked
}

TEST(FaceState, TheComponentResetsWhenItWakesAndWheneverItIsEnabled) {
    testsupport::fakes::FakeSensors sensors;
    const engine::ScopedBackends installed({.sensors = &sensors});
    sensors.orientation = engine::ScreenOrientation::LandscapeLeft;
    {
        engine::Scene scene;
        auto& holder = scene.CreateObject("FaceState");
        FaceState::SetFaceStatus(7);
        auto& face = holder.AddComponent<FaceState>();
        EXPECT_EQ(FaceState::FaceStatus(), 0);
        EXPECT_EQ(Orbenix::Metrics::MetricsMonitor::StartScreenOrientation(), 3);

        FaceState::SetFaceStatus(7);
        face.SetEnabled(false);
        EXPECT_EQ(FaceState::FaceStatus(), 7);
        face.SetEnabled(true);
        EXPECT_EQ(FaceState::FaceStatus(), 0);

        FaceState::SetFaceStatus(7);
        holder.SetActive(false);
        holder.SetActive(true);
        EXPECT_EQ(FaceState::FaceStatus(), 0);
    }
}

}  // namespace
