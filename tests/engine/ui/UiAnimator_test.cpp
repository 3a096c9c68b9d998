/*
 * Tests a state machine that animates widget properties over time, with keyed tracks, timed events
 * and transitions that depend on bool parameters. Each test declares states on the fixture's
 * animator, advances the scene in 0.1 s frames and checks the current state, the state time and
 * the properties of the panel. The animator sits on the parent object and drives a child, so a
 * track can hide the panel without stopping the animator. Several tests share the banner states
 * Hidden, Show and Hide, whose slide runs between y 100 and y 0.
 */
#include "engine/ui/UiAnimator.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/LogCapture.h"

namespace {

using engine::GameObject;
using namespace engine::ui;

// The expected values below are worked out from this step: two frames are 0.2 s, half of a 0.4 s
// slide. Changing it means recomputing them.
constexpr float kFrame = 0.1f;

class UiAnimatorTest : public ::testing::Test {
protected:
    UiAnimatorTest() {
        panel.AddComponent<RectTransform>();
        image = &panel.AddComponent<Image>();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Step(kFrame);
    }
    float y() const { return panel.GetComponent<RectTransform>()->anchoredPosition.y; }

    engine::Scene scene;
    GameObject& holder = scene.CreateObject("Banner");
    GameObject& panel = holder.CreateChild("Panel");
    Image* image = nullptr;
    UiAnimator& animator = holder.AddComponent<UiAnimator>();
};

// The banner's shape: in, held while the parameter is true, out, back to rest.
void AddBannerStates(UiAnimator& a, GameObject& panel, std::vector<float>* ends) {
    a.AddParameter("Up");
    // A zero-length state with a single key at time 0: it sets y to 100 and rests there, since it
    // has no transition of its own.
    a.AddState("Hidden", 0).Track(panel, AnimatedProperty::PositionY, {{0, 100}});
    // The track has one key, at 0.4 s, and the true flag makes it start from wherever the panel is
    // on entry. The state lasts 1 s, so the panel stands still for the last 0.6 s. The event at 1
    // s clears Up, which is the condition for leaving, so the event has to run before the
    // transition is checked for both to happen in one frame. The ends pointer may be null when a
    // test does not need the times.
    a.AddState("Show", 1)
        .Track(panel, AnimatedProperty::PositionY, {{0.4f, 0, Ease::Linear}}, true)
        .Event(1, [&a, ends] {
            if (ends) ends->push_back(a.stateTime());
            a.SetBool("Up", false);
        })
        .TransitionTo("Hide", "Up", false);
    a.AddState("Hide", 0.4f).Track(panel, AnimatedProperty::PositionY, {{0.4f, 100, Ease::Linear}}, true).TransitionTo("Hidden");
}

TEST_F(UiAnimatorTest, StartsInTheFirstStateAndSlidesInHoldsAndSlidesOut) {
    std::vector<float> ends;
    AddBannerStates(animator, panel, &ends);
    Frames(1);
    EXPECT_EQ(animator.currentState(), "Hidden");
    EXPECT_FLOAT_EQ(y(), 100);

    animator.Play("Show");
    animator.SetBool("Up", true);
    Frames(2);  // 0.2 s of a linear 0.4 s slide from 100 to 0
    EXPECT_NEAR(y(), 50, 1e-3);
    Frames(5);  // in, and held
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(animator.currentState(), "Show");

    Frames(3);  // the end event at 1 s clears the parameter; the state moves on in the same frame
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(animator.currentState(), "Hide");
    Frames(5);
    EXPECT_EQ(animator.currentState(), "Hidden");
    EXPECT_FLOAT_EQ(y(), 100);
    EXPECT_EQ(ends.size(), 1u) << "the end event fires once";
}

TEST_F(UiAnimatorTest, StateStaysAtItsEndWhileTheParameterHoldsIt) {
    AddBannerStates(animator, panel, nullptr);
    // An end event that does not clear the parameter: the state holds until someone does.
    animator.AddParameter("Keep", true);
    // Hold is 0.2 s long but runs for ten frames, 1 s, so it is far past its end when the test
    // checks that Keep still holds it.
    animator.AddState("Hold", 0.2f).Track(panel, AnimatedProperty::PositionY, {{0, 7}}).TransitionTo("Hidden", "Keep", false);
    animator.Play("Hold");
    Frames(10);
    EXPECT_EQ(animator.currentState(), "Hold");
    animator.SetBool("Keep", false);
    Frames(1);
    EXPECT_EQ(animator.currentState(), "Hidden");
}

TEST_F(UiAnimatorTest, PlayingTheCurrentStateAgainRestartsItFromWhereTheWidgetIs) {
    AddBannerStates(animator, panel, nullptr);
    animator.Play("Show");
    animator.SetBool("Up", true);
    // Stops at 0.9 s, just before the end event at 1 s would clear Up and send the state on by
    // itself.
    Frames(9);
    animator.Play("Hide");
    Frames(2);  // halfway out: 50
    animator.Play("Show");
    EXPECT_NEAR(y(), 50, 1e-3) << "entering keeps the widget where it is";
    // The second Show starts at 50 and still takes the full 0.4 s to reach 0, so after 0.2 s it is
    // at 25. The state time counts from zero again.
    Frames(2);
    EXPECT_NEAR(y(), 25, 1e-3);
    EXPECT_NEAR(animator.stateTime(), 0.2f, 1e-5);
}

TEST_F(UiAnimatorTest, ALoopingStateFiresItsEventsOncePerCycle) {
    int starts = 0, middles = 0;
    animator.AddState("Spin", 1, true)
        .Track(panel, AnimatedProperty::Alpha, {{0, 0, Ease::Linear}, {1, 1, Ease::Linear}})
        .Event(0, [&] { ++starts; })
        .Event(0.5f, [&] { ++middles; });
    Frames(25);  // 2.5 s: cycles starting at 0, 1 and 2
    EXPECT_EQ(starts, 3);
    // The middle events counted are those at 0.5 s and 1.5 s. The run stops right at the third
    // middle, where alpha is 0.5, and that event is not expected yet.
    EXPECT_EQ(middles, 2);
    EXPECT_NEAR(image->color.a, 0.5f, 1e-3);
}

TEST_F(UiAnimatorTest, ParameterTransitionsCanCutAStateShort) {
    animator.AddParameter("IsMenuActive", true);
    animator.AddState("Shown", 0.5f)
        .Track(panel, AnimatedProperty::Alpha, {{0.5f, 1, Ease::Linear}}, true)
        .TransitionTo("Faded", "IsMenuActive", false, /*atEnd*/ false);
    animator.AddState("Faded", 0.5f)
        .Track(panel, AnimatedProperty::Alpha, {{0.5f, 0, Ease::Linear}}, true)
        .Track(panel, AnimatedProperty::Interactable, {{0, 1}, {0.5f, 0}})
        .TransitionTo("Shown", "IsMenuActive", true, false);
    auto& button = panel.AddComponent<Button>();
    Frames(1);
    animator.SetBool("IsMenuActive", false);
    // The first of the three frames still belongs to Shown and ends with the switch. The other two
    // fade by 0.2/0.5 of the way, from 1 to 0.6. The Interactable track is still on its first key,
    // so the button stays usable until the fade is over.
    Frames(3);  // fading from 1, 0.2 s into 0.5 s
    EXPECT_NEAR(image->color.a, 0.6f, 1e-3);
    EXPECT_TRUE(button.interactable);
    animator.SetBool("IsMenuActive", true);
    Frames(2);  // the fade goes on for one more frame to 0.4, then turns back toward 1
    EXPECT_EQ(animator.currentState(), "Shown");
    // The second frame covers 0.1 s of 0.5 s, a fifth of the 0.6 left between 0.4 and 1, which
    // gives 0.52.
    EXPECT_NEAR(image->color.a, 0.4f + 0.6f * 0.2f, 1e-3);
    animator.SetBool("IsMenuActive", false);
    Frames(10);
    EXPECT_FLOAT_EQ(image->color.a, 0);
    EXPECT_FALSE(button.interactable) << "a faded menu takes no taps";
}

TEST_F(UiAnimatorTest, ActiveTrackShowsAndHidesItsObject) {
    animator.AddState("Idle", 0).Track(panel, AnimatedProperty::Active, {{0, 0}});
    animator.AddState("Busy", 0.3f).Track(panel, AnimatedProperty::Active, {{0, 1}});
    Frames(1);
    EXPECT_FALSE(panel.activeSelf());
    animator.Play("Busy");
    // No frame runs between Play and this check, so the key at time 0 must be applied inside Play
    // itself.
    EXPECT_TRUE(panel.activeSelf()) << "a state's first pose is taken when it is entered";
}

TEST_F(UiAnimatorTest, HiddenAnimatorDoesNotAdvanceAndKeepsItsState) {
    AddBannerStates(animator, panel, nullptr);
    animator.Play("Show");
    animator.SetBool("Up", true);
    Frames(2);
    holder.SetActive(false);
    // Twenty frames are 2 s, longer than the whole Show state, so time passing while hidden would
    // show up as a different state or state time.
    Frames(20);
    holder.SetActive(true);
    EXPECT_EQ(animator.currentState(), "Show");
    EXPECT_NEAR(animator.stateTime(), 0.2f, 1e-5);
    EXPECT_TRUE(animator.GetBool("Up"));
}

TEST_F(UiAnimatorTest, UnknownNamesAreLoggedAndChangeNothing) {
    AddBannerStates(animator, panel, nullptr);
    Frames(1);
    // Capturing starts after the setup, so the count covers only the calls below. The two warnings
    // belong to Play and SetBool; reading an unknown parameter gives false without a warning.
    testsupport::LogCapture log;
    animator.Play("NoSuchState");
    animator.SetBool("NoSuchParameter", true);
    EXPECT_EQ(animator.currentState(), "Hidden");
    EXPECT_FALSE(animator.GetBool("NoSuchParameter"));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 2u);
}

TEST_F(UiAnimatorTest, ARingOfInstantTransitionsDoesNotHangTheFrame) {
    // Both states last no time and leave without a condition, so following transitions until none
    // applies would never finish within a frame. Where the chain stops is left open, and either
    // state is accepted.
    animator.AddState("A", 0).TransitionTo("B");
    animator.AddState("B", 0).TransitionTo("A");
    Frames(3);
    EXPECT_TRUE(animator.IsInState("A") || animator.IsInState("B"));
}

}  // namespace
