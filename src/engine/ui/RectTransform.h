#pragma once
// Placement of a widget on the screen: anchors in the parent's rectangle, a position relative to
// them and a size, in layout units. The nearest Canvas above turns layout units into pixels; with
// no canvas, one unit is one pixel. Pixels count from the bottom-left corner of the screen, like
// touches.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine::ui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // lower-left corner and size

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool empty() const { return !(width > 0 && height > 0); }
    Rect Intersect(const Rect& o) const;  // the overlap; empty when there is none
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

class Canvas;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};   // fractions of the parent's rectangle, lower-left anchor
    Vec2 anchorMax{0.5f, 0.5f};   // upper-right anchor
    Vec2 anchoredPosition;        // pivot, from the point the pivot picks between the anchors
    Vec2 sizeDelta{100, 100};     // size beyond the distance between the anchors
    Vec2 pivot{0.5f, 0.5f};       // fraction of the own rectangle that anchoredPosition places

    // Corners relative to their anchors; setting one keeps the other corner where it is.
    Vec2 offsetMin() const;       // lower-left corner from the lower-left anchor
    Vec2 offsetMax() const;       // upper-right corner from the upper-right anchor
    void SetOffsetMin(Vec2 offset);
    void SetOffsetMax(Vec2 offset);

    // Fills the parent: anchors at its corners, corners at the given insets.
    void Stretch(Vec2 insetMin = {}, Vec2 insetMax = {});

    Rect rect(Vec2 screenSize) const;  // pixels on a screen of that size
    Rect pixelRect() const;            // pixels on engine::Screen
    Rect layoutRect(Vec2 screenSize) const;  // the same in layout units
    Rect PlaceIn(const Rect& parent) const;  // own layout rectangle inside the parent's
    float scaleFactor(Vec2 screenSize) const;  // pixels per layout unit
    const Canvas* canvas() const;      // the nearest canvas on this object or above; nullptr
};

}  // namespace engine::ui
