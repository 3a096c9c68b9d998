/*
 * Measures how much idle time sends the stage to the face screen, and what counts as use. The
 * tests build a PreviewStage, move it on with Seconds and read onFaceScreen, so the waits between
 * inputs decide the outcome. Input goes in through engine::Input's static calls, and what a test
 * holds down there has to be let go before its final wait.
 */
#include "preview/ScreenSaver.h"

#include <gtest/gtest.h>

#include "preview/PreviewStage.h"

namespace {

using previewtest::PreviewStage;

TEST(ScreenSaver, ThirtySecondsWithoutInputEnterPreviewModeOnce) {
    PreviewStage stage;
    EXPECT_EQ(stage.screenSaver->demoModeTime, 30);
    // Adds one for each false passed on, so connected notifications don't count.
    int falses = 0;
    auto watch = previewtest::CentralZeltoScript::OnConnectedChange.Connect([&](bool c) { falses += !c; });
    stage.Seconds(29.9f);
    EXPECT_FALSE(stage.onFaceScreen());
    // 29.9 s and 0.2 s make 30.1 s, just past the limit of 30.
    stage.Seconds(0.2f);
    EXPECT_TRUE(stage.onFaceScreen());
    EXPECT_TRUE(stage.labelShown());
    stage.Seconds(5);
    EXPECT_EQ(falses, 1) << "the switch deactivates the screen saver after its first call";
}

TEST(ScreenSaver, InputKeepsResettingTheTimer) {
    PreviewStage stage;
    engine::Input::SetMouseButton(0, true);
    stage.Seconds(40);
    EXPECT_FALSE(stage.onFaceScreen()) << "a held pointer";
    engine::Input::SetMouseButton(0, false);
    engine::Input::SetKey(engine::KeyCode::Space, true);
    stage.Seconds(40);
    EXPECT_FALSE(stage.onFaceScreen()) << "a held key";
    engine::Input::SetKey(engine::KeyCode::Space, false);
    stage.Seconds(20);
    // Without this reset the two waits of 20 s would add up to 40 s and switch; with it the last
    // waits give 20 + 10.2 = 30.2 s.
    stage.screenSaver->ResetTime();
    stage.Seconds(20);
    EXPECT_FALSE(stage.onFaceScreen()) << "reset by a control";
    stage.Seconds(10.2f);
    EXPECT_TRUE(stage.onFaceScreen());
}

// Input that comes and goes within a frame keeps the screen saver off as well as input held.
TEST(ScreenSaver, AnyInputCountsAsUse) {
    const struct {
        const char* what;
        void (*give)();
    } inputs[] = {
        {"a turn of the wheel", [] { engine::Input::AddScroll({0, -1}); }},
        {"a key pressed and let go in one frame",
         [] {
             engine::Input::SetKey(engine::KeyCode::A, true);
             engine::Input::SetKey(engine::KeyCode::A, false);
         }},
        {"the pointer moved",
         [] {
             const engine::Vec2 at = engine::Input::mousePosition();
             engine::Input::SetMousePosition({at.x + 5, at.y});
         }},
        {"a finger dragged",
         [] {
             engine::Touch t;
             t.phase = engine::TouchPhase::Moved;
             t.position = {100, 100};
             engine::Input::SetTouches(&t, 1);
         }},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        PreviewStage stage;
        for (int i = 0; i < 3; ++i) {
            stage.Seconds(20);
            input.give();
            // A short run lets the stage see the input before the touches are cleared.
            stage.Seconds(0.04f);
            engine::Input::ClearTouches();
        }
        stage.Seconds(20);
        EXPECT_FALSE(stage.onFaceScreen()) << "80 s, with some input every 20 s";
        stage.Seconds(10.2f);
        EXPECT_TRUE(stage.onFaceScreen()) << "and 30 s without any";
    }
}

}  // namespace
