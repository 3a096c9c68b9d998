#pragma once
// The root of a set of widgets: it covers the whole screen and sets the size of a layout unit.
// A layout made for a reference resolution keeps its proportions on other screens.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine::ui {

class Canvas : public Component {
public:
    int sortingOrder = 0;          // higher canvases draw later and take touches first
    Vec2 referenceResolution;      // the screen the layout was made for; zero: a unit is a pixel
    float matchWidthOrHeight = 0;  // 0 scales with the width, 1 with the height, between blends

    float scaleFactor(Vec2 screenSize) const;  // pixels per layout unit
};

// Widgets under this object are cut off at its rectangle (a scrolling list's viewport).
class RectMask : public Component {};

}  // namespace engine::ui
