/*
 * Tests dialogs drawn inside the app's own scene, which keeps stepping behind them. Show queues a
 * dialog; a tap on one of its buttons or the escape key closes it, runs the matching action and
 * lets the next one up. The fixture lays a full-screen button under the dialog, and that button
 * and the dialog's actions write to one log, which therefore tells in order who received each
 * input. Taps are simulated by setting global touch state and stepping frames.
 */
#include "gui/InAppDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInput.h"
#include "support/Stage.h"

namespace {

using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;
using Orbenix::GUI::InAppDialogs;

// Counts the frames the scene behind the dialog goes on stepping.
class Ticker : public engine::Component {
public:
    int updates = 0;
    int escapes = 0;  // frames the app saw the back key go down (it quits on one)

protected:
    void Update() override {
        ++updates;
        if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) ++escapes;
    }
};

// An app screen with one full-screen button under wherever the dialog goes, and the dialogs.
class DialogStage : public ::testing::Test {
protected:
    void SetUp() override {
        // Screen size and input are global, so both are set before any object exists; an earlier
        // test may have left other values.
        engine::Screen::SetSize(1280, 720);
        engine::Input::Reset();
        engine::GameObject& app = stage.scene.CreateObject("App");
        app.AddComponent<engine::ui::Canvas>();
        app.AddComponent<engine::ui::RectTransform>();
        app.AddComponent<engine::ui::UiInput>();
        ticker = &app.AddComponent<Ticker>();
        engine::GameObject& under = app.CreateChild("Under");
        under.AddComponent<engine::ui::RectTransform>().Stretch();
        auto& button = under.AddComponent<engine::ui::Button>();
        // A tap that the dialog lets through to the app ends up in the log as "under".
        button.onClick.Subscribe([this] { log.push_back("under"); });
        dialogs.Attach(stage.scene);
        stage.scene.AddMessagePump(dialogs);
    }
    void TearDown() override { engine::Input::Reset(); }

    // Widgets are numbered in the order the buttons are added, so Cancel is DialogButton0 and Turn
    // on is DialogButton1. The title is captured by value because the actions run after this call
    // has returned, and it tells queued dialogs apart in the log.
    engine::Dialog Dialog(std::string title) {
        engine::Dialog d;
        d.title = title;
        d.message = "Bluetooth is needed to find your robot. Turn it on?";
        d.AddButton("Cancel", [this, title] { log.push_back(title + ": Cancel"); });
        d.AddButton("Turn on", [this, title] { log.push_back(title + ": Turn on"); });
        d.SetDismissAction([this, title] { log.push_back(title + ": dismissed"); });
        return d;
    }
    // The centre of a widget of the dialog, in touch pixels.
    Vec2 CentreOf(const std::string& name) {
        engine::GameObject* o = stage.scene.Find(name);
        EXPECT_NE(o, nullptr) << name;
        // The expectation above records a failure but does not stop the test, so a missing widget
        // gives a zero point instead of a null dereference.
        if (!o) return {};
        return o->GetComponent<engine::ui::RectTransform>()->pixelRect().center();
    }
    // One tap takes three frames: pressed, released at the same point, then one without a touch,
    // so that the next tap starts from a clear state.
    void Tap(Vec2 at) {
        for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Ended}) {
            const Touch t{0, at, 1, 1, phase, 1};
            engine::Input::SetTouches(&t, 1);
            stage.Frames(1);
        }
        engine::Input::ClearTouches();
        stage.Frames(1);
    }

    testsupport::Stage stage;
    InAppDialogs dialogs;
    Ticker* ticker = nullptr;
    std::vector<std::string> log;
};

TEST_F(DialogStage, TheSceneGoesOnBehindADialogAndATapOnAButtonRunsItsAction) {
    dialogs.Show(Dialog("Bluetooth disabled!"));
    stage.Frames(1);
    ASSERT_TRUE(dialogs.showing());
    EXPECT_EQ(stage.scene.Find("Title")->GetComponent<engine::ui::Text>()->text, "Bluetooth disabled!");
    // Thirty frames must give exactly thirty updates; a dialog that blocked or paused the scene
    // would give fewer.
    const int before = ticker->updates;
    stage.Frames(30);
    EXPECT_EQ(ticker->updates, before + 30) << "frames keep stepping while the dialog is up";
    EXPECT_TRUE(log.empty());

    // A tap beside the panel lands on the shade, not on the app under it.
    Tap({20, 20});
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(dialogs.showing());

    Tap(CentreOf("DialogButton1"));
    EXPECT_EQ(log, (std::vector<std::string>{"Bluetooth disabled!: Turn on"}));
    EXPECT_FALSE(dialogs.showing());
    // showing() is already false here; one more frame is allowed for the panel's objects to leave
    // the scene.
    stage.Frames(1);
    EXPECT_EQ(stage.scene.Find("Dialog"), nullptr) << "the panel is gone";
    Tap({20, 20});
    EXPECT_EQ(log.back(), "under") << "the app takes taps again";
}

TEST_F(DialogStage, DialogsGoUpOneAtATimeAndEscapeDismisses) {
    dialogs.Show(Dialog("first"));
    dialogs.Show(Dialog("second"));
    stage.Frames(1);
    EXPECT_EQ(stage.scene.Find("Title")->GetComponent<engine::ui::Text>()->text, "first");
    // The key is down for one frame, so a single press dismisses only the first dialog. The two
    // frames after its release let the second go up.
    engine::Input::SetKey(engine::KeyCode::Escape, true);
    stage.Frames(1);
    engine::Input::SetKey(engine::KeyCode::Escape, false);
    stage.Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first: dismissed"}));
    EXPECT_EQ(ticker->escapes, 0) << "the back key that dismissed the dialog does not reach the app";
    ASSERT_TRUE(dialogs.showing());
    EXPECT_EQ(stage.scene.Find("Title")->GetComponent<engine::ui::Text>()->text, "second");
    Tap(CentreOf("DialogButton0"));
    EXPECT_EQ(log, (std::vector<std::string>{"first: dismissed", "second: Cancel"}));
}

TEST_F(DialogStage, ThePanelFitsTheScreenAndFollowsItWhenItTurns) {
    dialogs.Show(Dialog("Bluetooth disabled!"));
    // The same dialog stays open through all four sizes, so its layout has to be redone after each
    // change and not just when it is shown.
    for (const Vec2 size : {Vec2{1280, 720}, Vec2{720, 1280}, Vec2{1080, 2340}, Vec2{320, 240}}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        engine::Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
        stage.Frames(2);
        ASSERT_TRUE(dialogs.showing());
        const engine::ui::Rect panel = stage.scene.Find("Panel")->GetComponent<engine::ui::RectTransform>()->pixelRect();
        EXPECT_GE(panel.x, 0);
        EXPECT_GE(panel.y, 0);
        EXPECT_LE(panel.xMax(), size.x);
        EXPECT_LE(panel.yMax(), size.y);
        for (const char* name : {"Title", "Message", "DialogButton0", "DialogButton1"}) {
            const engine::ui::Rect r = stage.scene.Find(name)->GetComponent<engine::ui::RectTransform>()->pixelRect();
            // The 0.01 allows for float rounding where a widget's far edge meets the panel's.
            EXPECT_TRUE(r.x >= panel.x && r.xMax() <= panel.xMax() + 0.01f && r.y >= panel.y && r.yMax() <= panel.yMax() + 0.01f)
                << name << " lies inside the panel";
        }
    }
    // This tap is made at 320x240, the last size, so it also checks that the button takes touches
    // where the new layout puts it.
    Tap(CentreOf("DialogButton0"));
    EXPECT_EQ(log, (std::vector<std::string>{"Bluetooth disabled!: Cancel"}));
}

}  // namespace
