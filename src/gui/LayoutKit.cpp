/*
 * Builds widgets in layers: Widget creates a child and hands it to PlaceWidget for its anchors,
 * Panel and Label add an image or text on top, and the button, tap area and spinner are composed
 * from those. A Place carries the anchors, pivot, position and size through each layer. The
 * functions return references to the new components, so callers go on to set more fields or
 * subscribe to events.
 */
#include "gui/LayoutKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiAnimator.h"

namespace Orbenix::GUI {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using namespace engine::ui;

Place Place::Fill(Vec2 anchorMin, Vec2 anchorMax, Vec2 insetMin, Vec2 insetMax) {
    Place p{anchorMin, anchorMax, {0.5f, 0.5f}, {}, {}};
    // With the pivot in the middle, the size shrinks by both insets and the centre moves by half
    // their difference.
    p.size = {-(insetMin.x + insetMax.x), -(insetMin.y + insetMax.y)};
    // Insets of 10 on the left and 30 on the right give size.x = -40 and position.x = -10, which
    // puts the left edge 10 in and the right edge 30 in.
    p.position = {(insetMin.x - insetMax.x) * 0.5f, (insetMin.y - insetMax.y) * 0.5f};
    return p;
}

Place Place::Band(bool atTop, float offset, float height, float sideInset) {
    const float y = atTop ? 1.0f : 0.0f;
    // Both anchors and the pivot share one y, so the height doesn't depend on the parent's. The
    // offset is negated at the top because positive y points up. A sideInset of 24 makes the band
    // 48 narrower than its parent, centred.
    Place p{{0, y}, {1, y}, {0.5f, y}, {0, atTop ? -offset : offset}, {-2 * sideInset, height}};
    return p;
}

namespace LayoutKit {

RectTransform& PlaceWidget(GameObject& object, const Place& place) {
    auto* t = object.GetComponent<RectTransform>();
    // An existing RectTransform is reused, so an object can be placed again later.
    if (!t) t = &object.AddComponent<RectTransform>();
    t->anchorMin = place.anchorMin;
    t->anchorMax = place.anchorMax;
    t->pivot = place.pivot;
    t->anchoredPosition = place.position;
    t->sizeDelta = place.size;
    return *t;
}

GameObject& Widget(GameObject& parent, std::string name, const Place& place) {
    GameObject& o = parent.CreateChild(std::move(name));
    PlaceWidget(o, place);
    return o;
}

Image& Panel(GameObject& parent, std::string name, const Place& place, Color color, float cornerRadius) {
    Image& image = Widget(parent, std::move(name), place).AddComponent<Image>();
    image.color = color;
    image.sprite = cornerRadius > 0 ? "RoundedRect" : "Rect";
    image.cornerRadius = cornerRadius;
    return image;
}

Text& Label(GameObject& parent, std::string name, const Place& place, std::string text, float fontSize, Color color,
            TextAnchor alignment) {
    Text& t = Widget(parent, std::move(name), place).AddComponent<Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.color = color;
    t.alignment = alignment;
    return t;
}

Button& MakeButton(GameObject& parent, std::string name, const Place& place, std::string caption, Color color,
                   float fontSize) {
    Image& image = Panel(parent, std::move(name), place, color, 12);
    GameObject& o = image.gameObject();
    // The label fills the whole button, and wrapping is off so that the caption stays on one line.
    Label(o, "Label", Place::Fill(), std::move(caption), fontSize, Palette::kText, TextAnchor::MiddleCenter).wrap = false;
    return o.AddComponent<Button>();
}

Button& TapArea(GameObject& parent, std::string name, const Place& place) {
    Image& image = Panel(parent, std::move(name), place, Palette::kClear, 0);
    return image.gameObject().AddComponent<Button>();
}

Slider& MakeSlider(GameObject& parent, std::string name, const Place& place, float value) {
    Slider& s = Widget(parent, std::move(name), place).AddComponent<Slider>();
    // Setting the initial value is not a change by the user, so it raises no event.
    s.SetValueWithoutNotify(value);
    s.fillColor = Palette::kAccent;
    s.backgroundColor = {0.32f, 0.34f, 0.40f, 1};
    return s;
}

Toggle& MakeToggle(GameObject& parent, std::string name, const Place& place, std::string caption, float boxSize) {
    GameObject& o = Widget(parent, std::move(name), place);
    Toggle& t = o.AddComponent<Toggle>();
    t.checkColor = Palette::kDark;
    const float box = boxSize;
    // The caption starts 14 units past the box and scales with it: a box of 40 gives an inset of
    // 54 and a font size of 18.
    Label(o, "Label", Place::Fill({0, 0}, {1, 1}, {box + 14, 0}, {0, 0}), std::move(caption), box * 0.45f, Palette::kText,
          TextAnchor::MiddleLeft);
    return t;
}

UiAnimator& LoadingIndicator(GameObject& parent, std::string name, const Place& place, Color color) {
    constexpr int kDots = 8;
    constexpr float kCycle = 0.9f;
    GameObject& root = Widget(parent, std::move(name), place);
    auto& animator = root.AddComponent<UiAnimator>();
    AnimatorState& done = animator.AddState("DoneLoading", 0.2f);
    AnimatorState& spinning = animator.AddState("Initialize", kCycle, true);
    // The ring fits inside the shorter side: at 100 units the radius is 38 and a dot 20 wide, so
    // the outer edge is 48 from the centre. Both come from place.size alone, so the place needs a
    // positive size of its own; one that only stretches between anchors gives no visible dots.
    const float r = std::min(place.size.x, place.size.y) * 0.38f;
    const float dot = std::min(place.size.x, place.size.y) * 0.2f;
    for (int i = 0; i < kDots; ++i) {
        // Dot 0 sits at the top and the angle decreases from there, so the dots run clockwise; dot
        // 2 is at the right.
        const float a = std::numbers::pi_v<float> * 0.5f - 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kDots;
        Image& d = Panel(root, "Dot" + std::to_string(i), Place::Corner({0.5f, 0.5f}, {r * std::cos(a), r * std::sin(a)}, {dot, dot}),
                         color, 0);
        d.sprite = "Circle";
        d.raycastTarget = false;
        d.color.a = 0;
        // Each dot lights up in turn and fades over the rest of the cycle.
        const float lit = kCycle * static_cast<float>(i) / kDots;
        std::vector<engine::ui::Keyframe> keys;
        // Dot 0 lights at time 0, so a dim key there would collide with its bright one.
        if (lit > 0) keys.push_back({0, 0.15f, Ease::Linear});
        keys.push_back({lit, 1, Ease::Step});
        // The fade lasts 0.63 s but is cut at the cycle's end. Dot 2 lights at 0.225 and is dim at
        // 0.855; dot 3 lights at 0.3375 and would end at 0.9675, so it is dim at 0.9 instead.
        // Every dot thus ends the cycle at 0.15, ready for the loop.
        keys.push_back({lit + kCycle * 0.7f > kCycle ? kCycle : lit + kCycle * 0.7f, 0.15f, Ease::Linear});
        spinning.Track(d.gameObject(), AnimatedProperty::Alpha, std::move(keys));
        done.Track(d.gameObject(), AnimatedProperty::Alpha, {{0.2f, 0, Ease::Linear}}, true);
    }
    return animator;
}

}  // namespace LayoutKit

}  // namespace Orbenix::GUI
