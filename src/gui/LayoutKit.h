#pragma once
// Small helpers for layout code: widgets placed by anchors in their parent, in the look the app
// shares across screens (dark panels, light text, the iris orange as the accent).
//
//   auto& ok = LayoutKit::MakeButton(panel, "CloseButton", Place::Corner({1, 0}, {-24, 24}, {140, 52}), "Got it");
//   ok.onClick.Subscribe([&] { tour.ManualClose(); });

#include <string>

#include "engine/Color.h"
#include "engine/Math.h"
#include "engine/ui/Text.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class Image;
class RectTransform;
class Slider;
class Toggle;
class UiAnimator;
}  // namespace engine::ui

namespace Orbenix::GUI {

// Where a widget goes in its parent's rectangle (layout units).
struct Place {
    engine::Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    engine::Vec2 pivot{0.5f, 0.5f};
    engine::Vec2 position;  // of the pivot, from the anchors
    engine::Vec2 size;      // beyond the anchors' span

    // Pinned to one point of the parent (its corner when corner is (0|1, 0|1)), pivot on that point.
    static Place Corner(engine::Vec2 corner, engine::Vec2 position, engine::Vec2 size) {
        return {corner, corner, corner, position, size};
    }
    // Fills the anchors' span, inset by the given margins.
    static Place Fill(engine::Vec2 anchorMin = {0, 0}, engine::Vec2 anchorMax = {1, 1}, engine::Vec2 insetMin = {},
                      engine::Vec2 insetMax = {});
    // A band along the top (or bottom, with atTop false) of the parent.
    static Place Band(bool atTop, float offset, float height, float sideInset = 0);
};

namespace Palette {
inline constexpr engine::Color kPanel{0.11f, 0.12f, 0.16f, 0.94f};
inline constexpr engine::Color kPanelFaint{1, 1, 1, 0.05f};
inline constexpr engine::Color kButton{0.20f, 0.22f, 0.28f, 1};
inline constexpr engine::Color kAccent{250 / 255.0f, 150 / 255.0f, 5 / 255.0f, 1};
inline constexpr engine::Color kText{0.93f, 0.94f, 0.96f, 1};
inline constexpr engine::Color kMuted{0.62f, 0.65f, 0.72f, 1};
inline constexpr engine::Color kDark{0.08f, 0.08f, 0.10f, 1};
inline constexpr engine::Color kClear{0, 0, 0, 0};
inline constexpr engine::Color kShade{0, 0, 0, 0.55f};  // the screen dimmed under a dialog
}  // namespace Palette

namespace LayoutKit {

// A child with a RectTransform at `place`.
engine::GameObject& Widget(engine::GameObject& parent, std::string name, const Place& place);
engine::ui::RectTransform& PlaceWidget(engine::GameObject& object, const Place& place);

// A filled rounded rectangle (cornerRadius 0: square corners).
engine::ui::Image& Panel(engine::GameObject& parent, std::string name, const Place& place, engine::Color color,
                         float cornerRadius = 14);

engine::ui::Text& Label(engine::GameObject& parent, std::string name, const Place& place, std::string text,
                        float fontSize, engine::Color color = Palette::kText,
                        engine::ui::TextAnchor alignment = engine::ui::TextAnchor::UpperLeft);

// A rounded button with a centred caption on a child "Label".
engine::ui::Button& MakeButton(engine::GameObject& parent, std::string name, const Place& place, std::string caption,
                               engine::Color color = Palette::kButton, float fontSize = 22);

// A tap area nobody sees: a clear image that takes touches, with a button on it.
engine::ui::Button& TapArea(engine::GameObject& parent, std::string name, const Place& place);

engine::ui::Slider& MakeSlider(engine::GameObject& parent, std::string name, const Place& place, float value = 0);

// A check box of boxSize layout units with its caption to the right of the box.
engine::ui::Toggle& MakeToggle(engine::GameObject& parent, std::string name, const Place& place, std::string caption,
                               float boxSize);

// A spinner of dots: states "DoneLoading" (no dots; the start state) and "Initialize" (dots
// chasing round, looping).
engine::ui::UiAnimator& LoadingIndicator(engine::GameObject& parent, std::string name, const Place& place,
                                         engine::Color color = Palette::kAccent);

}  // namespace LayoutKit

}  // namespace Orbenix::GUI
