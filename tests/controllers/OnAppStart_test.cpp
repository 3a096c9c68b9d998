/*
 * Checks what the start component does as soon as it is added, and its two ways to quit: the back
 * key and the exit control. The fake host records the calls, so quitting only raises a counter.
 */
#include "controllers/OnAppStart.h"

#include <gtest/gtest.h>

#include "ble/CentralZeltoScript.h"
#include "controllers/SceneSwitcher.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "support/ShellPlatform.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::Controllers::OnAppStart;

class OnAppStartTest : public ::testing::Test {
protected:
    // Key state is global, so it is cleared even when a test stops with Escape held.
    ~OnAppStartTest() override { engine::Input::Reset(); }

    testsupport::ShellPlatform platform;
    engine::Scene scene;
    // Both holders exist before OnAppStart is added, because the main screen is expected without a
    // single frame stepped.
    engine::GameObject& main = scene.CreateObject("MainScene", "SceneHolder");
    engine::GameObject& face = scene.CreateObject("FaceScene", "SceneHolder");
};

TEST_F(OnAppStartTest, StartsOnTheMainScreenKeptAwakeAtThirtyFrames) {
    scene.CreateObject("AppStart").AddComponent<OnAppStart>();
    EXPECT_TRUE(platform.host.keepAwake);
    EXPECT_EQ(platform.host.targetFrameRate, 30);
    EXPECT_TRUE(main.activeSelf());
    EXPECT_FALSE(face.activeSelf());
}

TEST_F(OnAppStartTest, BackKeyQuitsAtOnceWhateverTheConnection) {
    auto& link = scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
    scene.CreateObject("AppStart").AddComponent<OnAppStart>();
    for (bool connected : {false, true}) {
        link.SetConnected(connected);
        // Counting restarts for each connection state, so each round expects exactly one quit.
        platform.host.quitCalls = 0;
        scene.Step(0.1f);
        EXPECT_EQ(platform.host.quitCalls, 0);
        engine::Input::SetKey(engine::KeyCode::Escape, true);
        scene.Step(0.1f);
        EXPECT_EQ(platform.host.quitCalls, 1) << (connected ? "connected" : "not connected");
        scene.Step(0.1f);  // still held, not pressed again
        EXPECT_EQ(platform.host.quitCalls, 1);
        // Without the release, the second round would begin with Escape still held and see no new
        // press.
        engine::Input::SetKey(engine::KeyCode::Escape, false);
    }
}

TEST_F(OnAppStartTest, ExitControlQuits) {
    auto& start = scene.CreateObject("AppStart").AddComponent<OnAppStart>();
    start.OnExitClicked();
    EXPECT_EQ(platform.host.quitCalls, 1);
}

}  // namespace
