#pragma once
// A filled shape or picture in its rectangle, tinted by a colour with alpha.

#include <string>

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine::ui {

class Image : public Component {
public:
    Color color;               // tint; the shape's fill when no picture is named
    // Empty or "Rect": the whole rectangle. "RoundedRect": corners rounded by cornerRadius.
    // "Circle": the ellipse inside the rectangle. Any other name: a picture the renderer was given
    // under that name, stretched over the rectangle (a plain rectangle when it has none).
    std::string sprite;
    float cornerRadius = 0;    // layout units
    bool raycastTarget = true; // takes touches (and so hides what lies under it from them)
};

}  // namespace engine::ui
