/*
 * Checks the idle timer that enters preview mode, by letting stage time pass with and without
 * input and looking at which screen is up.
 */
#include "preview/ScreenSaver.h"

#include <gtest/gtest.h>

#include "preview/PreviewStage.h"

namespace {

using previewtest::PreviewStage;

TEST(ScreenSaver, ThirtySecondsWithoutInputEnterPreviewModeOnce) {
    PreviewStage stage;
    EXPECT_EQ(stage.screenSaver->demoModeTime, 30);
    int falses = 0;
    auto watch = previewtest::CentralZeltoScript::OnConnectedChange.Connect([&](bool c) { falses += !c; });
    stage.Seconds(29.9f);
    EXPECT_FALSE(stage.onFaceScreen());
    // 29.9 s and 0.2 s make 30.1 s, just past the limit.
    stage.Seconds(0.2f);
    EXPECT_TRUE(stage.onFaceScreen());
    EXPECT_TRUE(stage.labelShown());
    stage.Seconds(5);
    EXPECT_EQ(falses, 1) << "the switch deactivates the screen saver after its first call";
}

TEST(ScreenSaver, InputKeepsResettingTheTimer) {
    PreviewStage stage;
    engine::Input::SetMouseButton(0, true);
    // Forty seconds would be enough to switch if the held button did not keep the timer at its
    // start.
    stage.Seconds(40);
    EXPECT_FALSE(stage.onFaceScreen()) << "a held pointer";
    engine::Input::SetMouseButton(0, false);
    engine::Input::SetKey(engine::KeyCode::Space, true);
    stage.Seconds(40);
    EXPECT_FALSE(stage.onFaceScreen()) << "a held key";
    engine::Input::SetKey(engine::KeyCode::Space, false);
    stage.Seconds(20);
    // Without this reset the two waits of 20 s would add up to 40 s and switch.
    stage.screenSaver->ResetTime();
    stage.Seconds(20);
    EXPECT_FALSE(stage.onFaceScreen()) << "reset by a control";
    // 20 s and 10.2 s since the reset make 30.2 s.
    stage.Seconds(10.2f);
    EXPECT_TRUE(stage.onFaceScreen());
}

}  // namespace
