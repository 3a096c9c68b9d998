#pragma once
// Lays text out in a box and draws it: lines broken at '\n' and, when wrapping, at the last
// space that fits (or inside a word longer than the box), aligned in the box, colour tags of rich
// text applied. The buffers are kept between calls, so steady text does not allocate.

#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/ui/Text.h"
#include "render/Font.h"
#include "render/Painter.h"

namespace render {

struct TextStyle {
    float pixelSize = 14;
    engine::Color color{0, 0, 0, 1};
    engine::ui::TextAnchor alignment = engine::ui::TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1;
    bool richText = false;
    bool elide = false;  // unwrapped lines too long for the box end in an ellipsis
};

class TextPainter {
public:
    // Box in frame pixels, y from the top; nothing is drawn outside it or the painter's clip.
    void Draw(Painter& painter, Font& font, std::string_view text, const TextStyle& style, float x0, float y0, float x1,
              float y1);

    struct Size {
        float width = 0, height = 0;
        int lines = 0;
    };
    // The space the text takes when laid out in a box maxWidth wide (wrap off: unlimited).
    Size Measure(Font& font, std::string_view text, const TextStyle& style, float maxWidth);

private:
    struct Char {
        char32_t codepoint;
        engine::Color color;
        float advance;     // including the kerning toward the next character
    };
    struct Line {
        std::size_t begin, end;  // characters [begin, end)
        float width;
    };

    void Decode(std::string_view text, const TextStyle& style);
    void Shape(Font& font, int size);
    void BreakLines(float maxWidth, bool wrap);
    void Elide(Font& font, int size, float maxWidth);

    std::vector<Char> chars_;
    std::vector<Line> lines_;
};

// The colour a rich-text value names: a name (red, orange, ...) or #RRGGBB / #RRGGBBAA.
bool ParseTextColor(std::string_view value, engine::Color& out);

}  // namespace render
