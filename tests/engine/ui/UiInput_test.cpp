/*
 * Tests how touches and the mouse are turned into presses, clicks, drags and value changes on
 * buttons, sliders and toggles. The fixture holds a canvas with the input component; tests add
 * widgets at pixel positions, set the touches for a frame and step the scene once. A tap therefore
 * takes several frames: one with the finger down, one with it lifted and one without touches. The
 * tests check which widget receives a touch, what cancels a press, and that handlers may hide
 * widgets while input is being handled.
 */
#include "engine/ui/UiInput.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "support/Stage.h"

namespace {

using engine::GameObject;
using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;
using testsupport::kFrame;
using namespace engine::ui;

// A 1000 x 2000 screen with one canvas; widgets are placed by their lower-left corner in pixels.
class UiStage : public ::testing::Test {
protected:
    UiStage() {
        engine::Screen::SetSize(1000, 2000);
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<UiInput>();
    }

    // Anchors and pivot all sit at the lower-left corner, so x and y are an offset from the
    // parent's lower-left corner, not always from the screen's. Widgets added later to the same
    // parent are drawn, and hit, on top of earlier ones.
    template <typename T>
    T& Add(GameObject& parent, const char* name, float x, float y, float w, float h) {
        auto& o = parent.CreateChild(name);
        auto& t = o.AddComponent<RectTransform>();
        t.anchorMin = t.anchorMax = t.pivot = {0, 0};
        t.anchoredPosition = {x, y};
        t.sizeDelta = {w, h};
        return o.AddComponent<T>();
    }

    // The list replaces the touches of the previous frame, so passing an empty list means that no
    // finger is on the screen. The vector stays alive until the step has finished.
    void Touches(std::initializer_list<Touch> touches) {
        std::vector<Touch> list(touches);
        engine::Input::SetTouches(list.data(), list.size());
        scene.Step(kFrame);
    }
    // Press and release need separate frames. The empty frame at the end takes the ended touch
    // away, so that the next tap starts clean.
    void Tap(Vec2 down, Vec2 up, int finger = 0) {
        Touches({Touch{finger, down, 1, 1, TouchPhase::Began, 1}});
        Touches({Touch{finger, up, 1, 1, TouchPhase::Ended, 1}});
        Touches({});
    }
    void Tap(Vec2 at) { Tap(at, at); }

    engine::Scene scene;
    GameObject& canvas = scene.CreateObject("Canvas");
};

// The button covers x 100 to 300 and y 100 to 180. A click needs both the press and the release
// inside, and x = 300 already counts as outside.
TEST_F(UiStage, ButtonClicksOnlyForAPressAndReleaseOnIt) {
    auto& button = Add<Button>(canvas, "ok", 100, 100, 200, 80);
    int clicks = 0;
    auto sub = button.onClick.Connect([&] { ++clicks; });

    struct Case {
        const char* what;
        Vec2 down, up;
        int expected;
    } cases[] = {
        {"inside", {150, 120}, {160, 130}, 1},
        {"released outside", {150, 120}, {500, 500}, 0},
        {"pressed outside, released inside", {500, 500}, {150, 120}, 0},
        {"on the right edge (exclusive)", {300, 120}, {300, 120}, 0},
    };
    for (const auto& c : cases) {
        clicks = 0;
        Tap(c.down, c.up);
        EXPECT_EQ(clicks, c.expected) << c.what;
    }

    clicks = 0;
    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Began, 1}});
    EXPECT_TRUE(button.isPressed());
    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Canceled, 1}});
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(clicks, 0) << "a canceled touch is not a tap";

    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Began, 1}});
    // The touch is missing from the list with neither Ended nor Canceled, and the button must let
    // go of its press all the same.
    Touches({});  // the finger vanished without an end
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiStage, InertOrHiddenControlsDoNotAct) {
    auto& button = Add<Button>(canvas, "ok", 100, 100, 200, 80);
    int clicks = 0;
    auto sub = button.onClick.Connect([&] { ++clicks; });

    button.interactable = false;
    Tap({150, 120});
    EXPECT_EQ(clicks, 0) << "not interactable";
    button.interactable = true;

    // The canvas carries the input component too, so this switches off the button's parent and the
    // input handling together.
    canvas.SetActive(false);
    Tap({150, 120});
    canvas.SetActive(true);
    EXPECT_EQ(clicks, 0) << "hidden parent";

    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Began, 1}});
    // The press was accepted while the button was active, so interactable has to be checked again
    // on release and not just on press.
    button.interactable = false;  // turned off while the finger is down
    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Ended, 1}});
    Touches({});
    EXPECT_EQ(clicks, 0) << "made inert mid-press";
    button.interactable = true;

    // A normal tap at the end shows that the earlier zeros came from the blocked states and not
    // from a press that got stuck.
    Tap({150, 120});
    EXPECT_EQ(clicks, 1) << "and back";
}

// Under covers 100 to 500 on both axes and over covers 300 to 700. The point 350 lies in both, 150
// only in under and 600 only in over.
TEST_F(UiStage, TopmostWidgetTakesTheTouch) {
    auto& under = Add<Button>(canvas, "under", 100, 100, 400, 400);
    auto& over = Add<Button>(canvas, "over", 300, 300, 400, 400);  // later sibling: drawn on top
    int underClicks = 0, overClicks = 0;
    auto a = under.onClick.Connect([&] { ++underClicks; });
    auto b = over.onClick.Connect([&] { ++overClicks; });

    Tap({350, 350});
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 0);
    Tap({150, 150});
    EXPECT_EQ(underClicks, 1);

    // A label on a button lets the touch through to it; a panel over both blocks it.
    auto& label = Add<Text>(over.gameObject(), "label", 0, 0, 400, 400);
    label.text = "Over";
    Tap({600, 600});
    EXPECT_EQ(overClicks, 2);
    // Added last, so it lies above both buttons and covers the point at 600. It has no click
    // handler, yet as an image it takes the touch until raycastTarget is turned off.
    auto& panel = Add<Image>(canvas, "panel", 0, 0, 1000, 1000);
    Tap({600, 600});
    EXPECT_EQ(overClicks, 2);
    panel.raycastTarget = false;
    Tap({600, 600});
    EXPECT_EQ(overClicks, 3);

    // A canvas sorted higher is on top whatever the hierarchy order.
    auto& front = scene.CreateObject("FrontCanvas");
    // Despite its name this canvas is sorted below the first one. Its button spans the tapped
    // point and was created later, so only the sorting order can keep it from getting the tap. The
    // panel no longer takes touches, so the tap reaches over.
    front.AddComponent<Canvas>().sortingOrder = -1;
    front.AddComponent<RectTransform>();
    auto& behind = Add<Button>(front, "behind", 0, 0, 1000, 1000);
    int behindClicks = 0;
    auto c = behind.onClick.Connect([&] { ++behindClicks; });
    Tap({350, 350});
    EXPECT_EQ(behindClicks, 0) << "sorted below the first canvas";
    EXPECT_EQ(overClicks, 4);
}

// Finger id 3 shows that the slider follows the touch that pressed it, whatever its number.
TEST_F(UiStage, SliderFollowsTheDragAndToggleFlipsOnTap) {
    // Handle as thick as the slider: travel from x = 120 to x = 880.
    auto& slider = Add<Slider>(canvas, "hue", 100, 100, 800, 40);
    std::vector<float> values;
    auto s = slider.onValueChanged.Connect([&](float v) { values.push_back(v); });

    // The handle is 40 px thick and its center stays 20 px inside both ends, which leaves 760 px
    // of travel. A value of 0.25 is at x = 120 + 190 = 310.
    Touches({Touch{3, {120 + 760 * 0.25f, 110}, 1, 1, TouchPhase::Began, 1}});
    EXPECT_FLOAT_EQ(slider.value(), 0.25f) << "a press jumps to the pointer";
    Touches({Touch{3, {120 + 760 * 0.75f, 900}, 1, 1, TouchPhase::Moved, 1}});
    EXPECT_FLOAT_EQ(slider.value(), 0.75f) << "a drag keeps hold off the slider";
    // Far beyond the right end the value is held at 1. The next two frames keep the same position,
    // so they must add no further notice to the list.
    Touches({Touch{3, {5000, 900}, 1, 1, TouchPhase::Moved, 1}});
    Touches({Touch{3, {5000, 900}, 1, 1, TouchPhase::Stationary, 1}});
    Touches({Touch{3, {5000, 900}, 1, 1, TouchPhase::Ended, 1}});
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.75f, 1.0f})) << "one notice per change";
    EXPECT_FALSE(slider.isPressed());

    slider.wholeNumbers = true;
    slider.maxValue = 10;
    // In whole-number mode 3.4 is rounded to 3. The silent setter still applies the range, so 12
    // becomes 10.
    slider.SetValue(3.4f);
    EXPECT_FLOAT_EQ(slider.value(), 3);
    slider.SetValueWithoutNotify(12);
    EXPECT_FLOAT_EQ(slider.value(), 10);

    auto& toggle = Add<Toggle>(canvas, "hide", 100, 300, 300, 60);
    std::vector<bool> states;
    auto t = toggle.onValueChanged.Connect([&](bool on) { states.push_back(on); });
    Tap({150, 330});
    Tap({150, 330});
    toggle.SetIsOn(false);  // no change, no notice
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(UiStage, PointerTapsWhenNoTouchIsDown) {
    auto& button = Add<Button>(canvas, "ok", 100, 100, 200, 80);
    int clicks = 0;
    auto sub = button.onClick.Connect([&] { ++clicks; });
    engine::Input::SetMousePosition({150, 120});
    // No touches are set here, so the mouse button alone has to produce the press and, one frame
    // later, the click.
    engine::Input::SetMouseButton(0, true);
    scene.Step(kFrame);
    EXPECT_TRUE(button.isPressed());
    engine::Input::SetMouseButton(0, false);
    scene.Step(kFrame);
    EXPECT_EQ(clicks, 1);

    // A backend that reports the same press as a touch too taps once.
    engine::Input::SetMouseButton(0, true);
    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Began, 1}});
    engine::Input::SetMouseButton(0, false);
    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Ended, 1}});
    Touches({});
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiStage, HandlersMayHideOrDestroyWidgets) {
    auto& button = Add<Button>(canvas, "close", 100, 100, 200, 80);
    // Both buttons have the same rectangle, so the second tap can reach the lower one only if the
    // upper one has really left hit testing.
    auto& other = Add<Button>(canvas, "other", 100, 100, 200, 80);  // on top of the first
    int clicks = 0;
    auto sub = other.onClick.Connect([&] {
        ++clicks;
        // The button hides itself while its own click is still being delivered, so the input code
        // must cope with a widget that changes state during the call.
        other.gameObject().SetActive(false);
    });
    Tap({150, 120});
    Tap({150, 120});
    EXPECT_EQ(clicks, 1) << "the hidden button no longer hides the one under it";

    int firstClicks = 0;
    auto first = button.onClick.Connect([&] { ++firstClicks; });
    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Began, 1}});
    // The button is destroyed while a finger holds it. It goes away during the next step, so the
    // release arrives with no widget left, and the input code must not reach for the old one. The
    // button reference must not be used after that step.
    scene.Destroy(button.gameObject());
    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Stationary, 1}});  // gone at the end of this frame
    Touches({Touch{0, {150, 120}, 1, 1, TouchPhase::Ended, 1}});
    EXPECT_EQ(firstClicks, 0);
}

TEST(UiTree, CopiesStartWithoutHandlers) {
    engine::Scene scene;
    auto& original = scene.CreateObject("b");
    original.AddComponent<RectTransform>();
    auto& button = original.AddComponent<Button>();
    int clicks = 0;
    auto sub = button.onClick.Connect([&] { ++clicks; });
    // Instantiate copies the component, but the connected handler stays with the original.
    // Clicking the copy leaves the count at 0, while the original still raises it to 1.
    auto& copy = scene.Instantiate(original);
    copy.GetComponent<Button>()->Click();
    EXPECT_EQ(clicks, 0) << "the copy has its own, empty event";
    button.Click();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
