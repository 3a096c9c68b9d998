/*
 * Tests a banner that shows one text at a time through a single shared instance. Show sets the
 * text and starts the animation; an event at the end of that animation calls back into the
 * component, which drops the "ShouldShow" parameter and so lets the animator slide the banner
 * away. With no instance the message goes to the log instead. The fixture builds the animator
 * states itself, so the times in these tests follow from its tracks.
 */
#include "gui/NotificationShower.h"

#include <gtest/gtest.h>

#include "engine/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAnimator.h"
#include "support/LogCapture.h"
#include "support/Stage.h"

namespace {

using engine::GameObject;
using engine::ui::AnimatedProperty;
using engine::ui::UiAnimator;
using Orbenix::GUI::NotificationShower;

using testsupport::kFrame;
constexpr float kHiddenY = 200;

// A banner like the layout's: it slides in, stays while "ShouldShow" holds, and its animation
// ends at 2 s by calling OnAnimationEnd.
struct Banner {
    explicit Banner(engine::Scene& scene) : object(scene.CreateObject("Banner")) {
        // Kept inactive until the animator and the text are wired, since becoming active claims
        // the shared instance.
        object.SetActive(false);
        auto& panel = object.CreateChild("Panel");
        panelTransform = &panel.AddComponent<engine::ui::RectTransform>();
        text = &panel.AddComponent<engine::ui::Text>();
        shower = &object.AddComponent<NotificationShower>();
        auto& a = object.AddComponent<UiAnimator>();
        a.AddParameter("ShouldShow");
        a.AddState("Hidden", 0).Track(panel, AnimatedProperty::PositionY, {{0, kHiddenY}});
        // The event at 2 s clears the parameter, which meets the condition for Hide; 0.3 s later
        // the banner is back at 200. An undisturbed message is therefore gone after about 2.3 s.
        a.AddState("Show", 2)
            .Track(panel, AnimatedProperty::PositionY, {{0.3f, 0}}, true)
            .Event(2, [s = shower] { s->OnAnimationEnd(); })
            .TransitionTo("Hide", "ShouldShow", false);
        a.AddState("Hide", 0.3f).Track(panel, AnimatedProperty::PositionY, {{0.3f, kHiddenY}}, true).TransitionTo("Hidden");
        shower->animator = &a;
        shower->messageHolder = text;
        shower->animationName = "Show";
        shower->shouldShowAnimation = "ShouldShow";
        object.SetActive(true);
    }
    // Any height below the hidden one counts, so a banner still sliding in or out is up.
    bool up() const { return panelTransform->anchoredPosition.y < kHiddenY; }

    GameObject& object;
    engine::ui::RectTransform* panelTransform;
    engine::ui::Text* text;
    NotificationShower* shower;
};

void Seconds(engine::Scene& scene, float s) {
    for (float t = 0; t < s; t += kFrame) scene.Step(kFrame);
}

TEST(NotificationShower, TheFirstBannerIsTheOnlyOne) {
    engine::Scene scene;
    Banner first(scene);
    Banner second(scene);
    EXPECT_EQ(NotificationShower::Instance(), first.shower);
    // The second banner found the instance taken and marked its own object for destruction. The
    // object leaves the scene only with the step below.
    EXPECT_TRUE(second.object.destroyPending());
    scene.Step(kFrame);
    EXPECT_EQ(scene.Find("Banner"), &first.object);
    EXPECT_EQ(NotificationShower::Instance(), first.shower);
}

TEST(NotificationShower, InstanceIsEmptyOnceTheBannerIsGone) {
    {
        // The end of this block destroys the scene and the component with it. The shared pointer
        // must be cleared then, or the later Show would reach a dead object.
        engine::Scene scene;
        Banner banner(scene);
        ASSERT_EQ(NotificationShower::Instance(), banner.shower);
    }
    EXPECT_EQ(NotificationShower::Instance(), nullptr);
    testsupport::LogCapture log;
    NotificationShower::Show("Device disconnected.");
    EXPECT_TRUE(log.Contains("Device disconnected."));
}

TEST(NotificationShower, ShowsAMessageForItsAnimationAndSlidesAway) {
    engine::Scene scene;
    Banner banner(scene);
    scene.Step(kFrame);
    EXPECT_FALSE(banner.up());

    NotificationShower::Show("Preview mode started.");
    Seconds(scene, 1);
    EXPECT_TRUE(banner.up());
    EXPECT_EQ(banner.text->text, "Preview mode started.");
    EXPECT_TRUE(banner.shower->animator->GetBool("ShouldShow"));

    // Now 2.5 s after Show, past both the 2 s event and the 0.3 s slide.
    Seconds(scene, 1.5f);
    EXPECT_FALSE(banner.shower->animator->GetBool("ShouldShow")) << "the animation's end lets it go";
    EXPECT_FALSE(banner.up());
}

TEST(NotificationShower, TheLastMessageOfAFrameIsTheOneSeen) {
    engine::Scene scene;
    Banner banner(scene);
    scene.Step(kFrame);
    // No frame runs between the two calls, so the first text is replaced before a step can show
    // it.
    NotificationShower::Show("Tap again to stop connecting");
    NotificationShower::Show("Stopped establishing connection.");
    scene.Step(kFrame);
    EXPECT_EQ(banner.text->text, "Stopped establishing connection.");
    EXPECT_EQ(banner.shower->animator->currentState(), "Show");
}

TEST(NotificationShower, AMessageWhileOneIsUpGetsTheFullTime) {
    engine::Scene scene;
    Banner banner(scene);
    NotificationShower::Show("You are 3 steps from entering preview mode.");
    Seconds(scene, 1.5f);
    NotificationShower::Show("You are 2 steps from entering preview mode.");
    // At 3 s the first message's animation would be over. The second is only 1.5 s into its 2 s,
    // so the banner is up only if Show restarted the state.
    Seconds(scene, 1.5f);
    EXPECT_TRUE(banner.up());
    EXPECT_EQ(banner.text->text, "You are 2 steps from entering preview mode.");
}

}  // namespace
