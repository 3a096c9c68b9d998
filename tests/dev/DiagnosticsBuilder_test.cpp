/*
 * Builds the on-screen log panels, the stats overlay and the log file over a small scene, then
 * drives them through the engine: touches, scene steps and runtime log messages. One logged error
 * is followed to both panel labels and into the file. The tests of the two flavours set the
 * flavour before building, and a release build must leave hidden controls and no file activity.
 * The last test covers the builder's own UiInput.
 */
#include "dev/DiagnosticsBuilder.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "support/Stage.h"

namespace {

using engine::GameObject;
using Orbenix::Dev::BuildDiagnostics;
using Orbenix::Dev::Diagnostics;

using testsupport::kFrame;

// The app's shape: the link's run-long object and two screens, the main one hidden.
class DiagnosticsBuilderTest : public ::testing::Test, public testsupport::Stage {
protected:
    DiagnosticsBuilderTest() {
        engine::Screen::SetSize(1080, 1920);  // the layout's own resolution: a layout unit is a pixel
        host.dataPath = "/data";
        mainScreen.SetActive(false);
    }
    ~DiagnosticsBuilderTest() override {
        // Touches are static engine state, so one left behind would reach the next test.
        engine::Input::ClearTouches();
    }

    Diagnostics Build() { return BuildDiagnostics(run, faceScreen, &mainScreen); }

    void Tap(engine::Vec2 at) {
        // Began and Ended each get a frame of their own, so the UI sees a press and then a release
        // at the same point.
        for (engine::TouchPhase phase : {engine::TouchPhase::Began, engine::TouchPhase::Ended}) {
            const engine::Touch touch{0, at, 1, 1, phase, 1};
            engine::Input::SetTouches(&touch, 1);
            scene.Step(kFrame);
        }
        engine::Input::ClearTouches();
        // A further frame without touches lets the UI settle before the caller checks the result.
        scene.Step(kFrame);
    }

    GameObject& run = scene.CreateObject("PanelCentralZelto");
    GameObject& mainScreen = scene.CreateObject("MainScene");
    GameObject& faceScreen = scene.CreateObject("FaceScene");
};

TEST_F(DiagnosticsBuilderTest, ADevelopmentBuildGetsBothPanelsTheOverlayAndTheLogFile) {
    engine::Build::SetDevelopment(true);
    const Diagnostics d = Build();
    ASSERT_EQ(d.screens.size(), 2u);
    EXPECT_TRUE(d.screens[0].canvas->IsChildOf(mainScreen));
    EXPECT_TRUE(d.screens[1].canvas->IsChildOf(faceScreen));
    // The main screen comes first when it is given, so the face screen's panel has label index 1.
    EXPECT_EQ(d.screens[1].labelIndex, 1);
    EXPECT_TRUE(d.statsOverlay.holder->IsChildOf(faceScreen));

    // A tap on the face screen's log button (bottom-left corner) opens its panel.
    scene.Step(kFrame);
    EXPECT_FALSE(d.screens[1].panel->activeInHierarchy());
    Tap({95, 55});
    EXPECT_TRUE(d.screens[1].panel->activeInHierarchy());

    // Both screens' labels show what the runtime log said, and the file has it.
    engine::Debug::LogError("seen everywhere");
    EXPECT_EQ(d.screens[0].label->text, "<color=red>seen everywhere; </color>\n");
    EXPECT_EQ(d.screens[1].label->text, d.screens[0].label->text);
    const std::vector<std::string> lines = files.Lines("/data/Debug/debug.txt");
    // The first line is the start line written on opening the file, the second is the error.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].ends_with(": <error>seen everywhere; </error>"));

    // The overlay's toggle (bottom-right) shows it, and from the next frame on it has its text.
    Tap({1080 - 95, 55});
    EXPECT_TRUE(d.statsOverlay.holder->activeInHierarchy());
    EXPECT_TRUE(d.statsOverlay.label->text.starts_with("Currently connected to "));
}

TEST_F(DiagnosticsBuilderTest, AReleaseBuildShowsNothingAndWritesNothing) {
    engine::Build::SetDevelopment(false);
    const Diagnostics d = Build();
    scene.Step(kFrame);
    engine::Debug::LogError("not for release");
    // The main screen is inactive, so activeInHierarchy would be false for its controls in either
    // flavour. activeSelf shows that the controls themselves are off.
    for (const auto& screen : d.screens) {
        EXPECT_FALSE(screen.button->gameObject().activeSelf());
        EXPECT_FALSE(screen.panel->activeSelf());
        EXPECT_EQ(screen.label->text, "");
    }
    EXPECT_FALSE(d.statsOverlay.statsMenu->gameObject().activeSelf());
    EXPECT_TRUE(files.createDirectoryCalls.empty());
    EXPECT_TRUE(files.opens.empty());
}

TEST_F(DiagnosticsBuilderTest, AddsAUiInputOnlyWhenTheSceneHasNone) {
    // Without the third argument there is no main screen, which leaves one panel.
    const Diagnostics first = BuildDiagnostics(run, faceScreen);
    EXPECT_NE(first.holder->GetComponent<engine::ui::UiInput>(), nullptr);
    EXPECT_EQ(first.screens.size(), 1u);

    engine::Scene other;
    GameObject& otherRun = other.CreateObject("Run");
    // The component sits on the run object before the build, so the builder must find it and add
    // none to its holder.
    otherRun.AddComponent<engine::ui::UiInput>();
    const Diagnostics second = BuildDiagnostics(otherRun, other.CreateObject("Face"));
    EXPECT_EQ(second.holder->GetComponent<engine::ui::UiInput>(), nullptr);
}

}  // namespace
