#pragma once
// A text label. Lines break at '\n' and, with wrap, at spaces before the rectangle's right edge.
// With richText, "<color=red>...</color>" (a name or #RRGGBB[AA]) colours a stretch of the text.

#include <string>

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine::ui {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

class Text : public Component {
public:
    std::string text;           // UTF-8
    float fontSize = 14;        // layout units: the font's em height
    Color color{0.196f, 0.196f, 0.196f, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;           // false: lines run past the right edge (and are cut there)
    bool elide = false;         // with wrap false: a line too long ends in "…" at the right edge
    float lineSpacing = 1;      // multiple of the font's line height
    bool richText = true;
    bool raycastTarget = false; // labels let touches through to the button under them
};

}  // namespace engine::ui
