#pragma once
// The visible widgets of a scene in drawing order, back to front: canvases by sortingOrder, and
// within one, hierarchy order (a child over its parent, a later sibling over an earlier one).
// The renderer draws this list forwards and the input searches it backwards, so what is seen on
// top is what takes the touch.

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace engine::ui {

class Selectable;

struct UiElement {
    GameObject* object = nullptr;            // active in the hierarchy, with a RectTransform
    const RectTransform* transform = nullptr;
    Rect rect;                               // pixels
    Rect clip;                               // pixels; nothing outside is drawn or touched
    float scale = 1;                         // pixels per layout unit
    int sortingOrder = 0;                    // of its canvas
    std::uint32_t sequence = 0;              // hierarchy order
};

// Fills out (cleared first; its storage is kept, so a steady scene does not allocate).
void CollectWidgets(const Scene& scene, Vec2 screenSize, std::vector<UiElement>& out);

struct UiHit {
    GameObject* object = nullptr;            // the topmost widget that takes touches there; nullptr: none
    Selectable* selectable = nullptr;        // the control it belongs to (itself or above it); may be null
};

// What a touch at point (pixels from the bottom-left) lands on.
UiHit Raycast(const std::vector<UiElement>& elements, Vec2 point);

}  // namespace engine::ui
