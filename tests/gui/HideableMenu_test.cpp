/*
 * Tests a menu that hides itself after a quiet time and returns on input. Touches, held keys and a
 * visible help slide all count as activity, and the outcome is read from one animator parameter.
 * Time advances through scene steps of 0.1 s against a quiet limit of 3 s, and the simulated input
 * is global state that the destructor resets.
 */
#include "gui/HideableMenu.h"

#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/UiAnimator.h"

namespace {

using engine::GameObject;
using Orbenix::GUI::HideableMenu;

constexpr float kFrame = 0.1f;

class HideableMenuTest : public ::testing::Test {
protected:
    HideableMenuTest() {
        holder.SetActive(false);
        animator = &holder.AddComponent<engine::ui::UiAnimator>();
        animator->AddParameter(HideableMenu::kMenuActiveParameter);
        animator->AddState("Idle", 0);
        slide.SetActive(false);
        menu = &holder.AddComponent<HideableMenu>();
        menu->animator = animator;
        menu->minTimeActive = 3;
        menu->helpMenuSlides = {&slide};
        holder.SetActive(true);
    }
    ~HideableMenuTest() override { engine::Input::Reset(); }

    void Seconds(float s) {
        // The margin absorbs float error: twenty additions of 0.1 may end just below 2, and
        // without it Seconds(2) could run a 21st frame.
        for (float t = 0; t < s - 1e-4f; t += kFrame) scene.Step(kFrame);
    }
    void Touch(bool down) {
        if (down) {
            engine::Touch t;
            // Stationary rather than Began: a finger merely resting on the screen must count as
            // activity too.
            t.phase = engine::TouchPhase::Stationary;
            engine::Input::SetTouches(&t, 1);
        } else {
            engine::Input::ClearTouches();
        }
    }
    bool shown() const { return animator->GetBool(HideableMenu::kMenuActiveParameter); }

    engine::Scene scene;
    GameObject& holder = scene.CreateObject("Menu");
    GameObject& slide = scene.CreateObject("Slide0");
    engine::ui::UiAnimator* animator = nullptr;
    HideableMenu* menu = nullptr;
};

TEST_F(HideableMenuTest, HidesAfterQuietTimeAndComesBackWithTheNextTouch) {
    EXPECT_TRUE(shown());
    Seconds(2.9f);
    EXPECT_TRUE(shown());
    Seconds(0.3f);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(menu->isMenuActive);

    Touch(true);
    scene.Step(kFrame);
    EXPECT_TRUE(shown());
}

TEST_F(HideableMenuTest, TouchesEveryFewSecondsAndHeldKeysKeepItUp) {
    for (int i = 0; i < 5; ++i) {
        // Each round is 2 s of quiet and one touched frame, so no gap reaches 3 s although the
        // total passes 10 s.
        Seconds(2);
        Touch(true);
        scene.Step(kFrame);
        Touch(false);
    }
    EXPECT_TRUE(shown());
    engine::Input::SetKey(engine::KeyCode::Space, true);
    Seconds(10);
    EXPECT_TRUE(shown());
    engine::Input::SetKey(engine::KeyCode::Space, false);
    Seconds(3.2f);
    EXPECT_FALSE(shown());
}

TEST_F(HideableMenuTest, AVisibleHelpSlideKeepsItUpAndRestartsTheTimer) {
    slide.SetActive(true);
    Seconds(10);
    EXPECT_TRUE(shown());
    // The bound is 6.8: the last keep-alive is at most one 3 s period old, with two frames of
    // slack.
    EXPECT_GE(menu->lastTimeTapped, 10 - 3 - 0.2f) << "each quiet period ends in a keep-alive";
    slide.SetActive(false);
    Seconds(3.3f);
    EXPECT_FALSE(shown());
}

}  // namespace
