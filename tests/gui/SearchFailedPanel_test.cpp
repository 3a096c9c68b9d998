/*
 * Plays the Bluetooth failure panel on simulated frames and checks when its steps begin and end,
 * when it hides and which animator states it leaves behind. Panel builds the scene, Show activates
 * it, StatusChanged reports how far to go, and Seconds advances time while turning log lines and
 * the active flag into events. Step events are read from the log's text, so rewording those
 * messages breaks these tests. Reports count only after Show, which discards earlier ones.
 */
#include "gui/SearchFailedPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAnimator.h"
#include "gui/ErrorStepHolder.h"
#include "support/LogCapture.h"
#include "support/Stage.h"

namespace {

using engine::ui::UiAnimator;
using Orbenix::GUI::ErrorStepHolder;
using Orbenix::GUI::SearchFailedPanel;

using testsupport::kFrame;

// Gives o an animator that knows the named states, so that IsInState can later tell which one the
// step holder chose.
UiAnimator& Animator(engine::GameObject& o, std::vector<const char*> states) {
    auto& a = o.AddComponent<UiAnimator>();
    for (const char* s : states) a.AddState(s, 0);
    return a;
}

// A panel of four steps, hidden, with steps one second apart; what happened to it, by time.
struct Panel {
    // Hides the object before attaching the panel, so nothing starts until Show, when the labels,
    // animators and steps are all wired.
    Panel() : object(scene.CreateObject("RestartingBluetoothMenu")) {
        object.SetActive(false);
        panel = &object.AddComponent<SearchFailedPanel>();
        panel->headerLabel = &object.AddComponent<engine::ui::Text>();
        panel->minStepAnimationTime = 1.0f;
        for (int i = 0; i < 4; ++i) {
            auto& s = object.CreateChild("Step" + std::to_string(i));
            auto& step = s.AddComponent<ErrorStepHolder>();
            step.stepLabel = &s.AddComponent<engine::ui::Text>();
            step.stepLabel->text = "S" + std::to_string(i);
            auto& loading = s.CreateChild("Loading");
            auto& tick = s.CreateChild("Tick");
            step.textAnimator = &Animator(s, {"Idle", "TextAppear"});
            step.loadingAnimator = &Animator(loading, {"DoneLoading", "Initialize"});
            step.completedAnimator = &Animator(tick, {"StepNotStarted", "StepDone"});
            panel->stepsToTake.push_back(&step);
        }
    }
    void Show() { object.SetActive(true); }
    // Steps frames for s seconds, noting each step's beginning and end and the panel hiding.
    void Seconds(float s) {
        // The small margin absorbs rounding in the summed frame times, which could leave t just
        // under s and run one frame too many.
        for (float t = 0; t < s - 1e-4f; t += kFrame) {
            scene.Step(kFrame);
            for (const auto& m : log.messages()) {
                // The offset drops the words before the S, so "Starting step S0" becomes "begin
                // S0"; 12 does the same for the ending line. The time is that of the frame just
                // stepped, even for lines logged between two calls of Seconds.
                if (m.text.rfind("Starting step S", 0) == 0) events.push_back({"begin " + m.text.substr(14), engine::Time::time()});
                if (m.text.rfind("Ending step S", 0) == 0) events.push_back({"end " + m.text.substr(12), engine::Time::time()});
            }
            // Without this the next frame would record the same lines again.
            log.Clear();
            // Checked after the log, so a step that ends in the hiding frame is listed first. As
            // wasShown starts true, calling Seconds before Show would record a hiding.
            if (wasShown && !object.activeSelf()) events.push_back({"hidden", engine::Time::time()});
            wasShown = object.activeSelf();
        }
    }
    struct Event {
        std::string what;
        float time;
    };
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.what);
        return out;
    }

    // Declared before object, which refers into it and is initialised from it in declaration
    // order.
    engine::Scene scene;
    engine::GameObject& object;
    SearchFailedPanel* panel;
    testsupport::LogCapture log;
    std::vector<Event> events;
    bool wasShown = true;
};

TEST(SearchFailedPanel, ReportsZeroThenThreeInOneFrameStillStepThroughEveryStepThenClose) {
    Panel p;
    p.Show();
    EXPECT_EQ(p.panel->headerLabel->text, "It looks like there was a problem with the Bluetooth \nTaking steps to try and fix it");
    p.panel->StatusChanged(0);
    p.panel->StatusChanged(3);
    // Seven seconds run past the hiding at 5.5, so a stray later event would show up in the list.
    p.Seconds(7);
    const std::vector<std::string> order{"begin S0", "end S0", "begin S1", "end S1", "begin S2",
                                         "end S2", "begin S3", "end S3", "hidden"};
    ASSERT_EQ(p.Names(), order);
    // Step 0 half a second after showing, then one advance a second; the panel goes one
    // interval after the last step ended (currentStep reaches 5).
    const std::vector<float> when{0.5f, 1.5f, 1.5f, 2.5f, 2.5f, 3.5f, 3.5f, 4.5f, 5.5f};
    for (std::size_t i = 0; i < when.size(); ++i) {
        EXPECT_NEAR(p.events[i].time, when[i], 1.5f * kFrame) << p.events[i].what;
    }
    EXPECT_EQ(p.panel->currentStep, 5);
    EXPECT_TRUE(p.panel->stepsToTake[3]->completedAnimator->IsInState("StepDone"));
}

TEST(SearchFailedPanel, StepsOnlyMoveForwardButZeroStartsOver) {
    Panel p;
    p.Show();
    p.panel->StatusChanged(0);
    p.panel->StatusChanged(2);
    // Step 0 begins at 0.5 and step 1 at 1.5; the next advance is due at 2.5, so the reports below
    // arrive while step 1 is still running.
    p.Seconds(2.0f);                  // steps 0 and 1 have begun
    p.panel->StatusChanged(1);        // behind the step caught up to: ignored
    EXPECT_EQ(p.panel->stepToActivate, 2);
    p.panel->StatusChanged(0);        // starts over without ending step 1
    p.Seconds(1.0f);
    const std::vector<std::string> order{"begin S0", "end S0", "begin S1", "begin S0"};
    EXPECT_EQ(p.Names(), order);
    // Step 1 was never ended, so its loading animator stays where the beginning put it.
    EXPECT_TRUE(p.panel->stepsToTake[1]->loadingAnimator->IsInState("Initialize"));
}

TEST(SearchFailedPanel, ReportsBeforeShowingAreForgottenAndCloseHides) {
    Panel p;
    p.panel->StatusChanged(0);
    p.panel->StatusChanged(3);
    p.Show();
    // Well past the half second after which a remembered report would have begun step 0.
    p.Seconds(3);
    EXPECT_TRUE(p.events.empty());
    EXPECT_EQ(p.panel->currentStep, -1);

    p.panel->OnClick();
    EXPECT_FALSE(p.object.activeSelf());
}

TEST(SearchFailedPanel, TheDevelopmentHostWalksTheStepsWithTheFKey) {
    Panel p;
    engine::Build::SetDevelopmentHost(true);
    p.Show();
    p.Seconds(0.1f);
    // The key is down for a single frame, and that alone must begin step 0: no status is reported
    // here.
    engine::Input::SetKey(engine::KeyCode::F, true);
    p.Seconds(kFrame);
    engine::Input::SetKey(engine::KeyCode::F, false);
    p.Seconds(1.0f);
    EXPECT_EQ(p.Names(), std::vector<std::string>{"begin S0"});
    // The host flag and the keys are static state that outlasts the test, so both are put back for
    // the tests that follow.
    engine::Build::ResetToDefaults();
    engine::Input::Reset();
}

TEST(ErrorStepHolder, EndingTwiceMarksTheStepDoneOnceAndShowingResetsIt) {
    Panel p;
    p.Show();
    ErrorStepHolder& step = *p.panel->stepsToTake[0];
    EXPECT_TRUE(step.loadingAnimator->IsInState("DoneLoading"));
    EXPECT_TRUE(step.completedAnimator->IsInState("StepNotStarted"));
    step.OnBeginStep();
    EXPECT_TRUE(step.loadingAnimator->IsInState("Initialize"));
    EXPECT_TRUE(step.textAnimator->IsInState("TextAppear"));
    step.OnEndStep();
    step.OnEndStep();
    // A begin and the first end each log a separator and a line; the second end adds nothing. The
    // log is still whole because Seconds, which clears it, is not called here.
    EXPECT_EQ(p.log.texts(), (std::vector<std::string>{"###########", "Starting step S0", "###########", "Ending step S0"}));
    EXPECT_TRUE(step.completedAnimator->IsInState("StepDone"));

    p.object.SetActive(false);
    p.object.SetActive(true);
    EXPECT_FALSE(step.hasEnded);
    EXPECT_TRUE(step.completedAnimator->IsInState("StepNotStarted"));
}

}  // namespace
