/*
 * Turns a UTF-8 string, with optional colour tags, into lines of positioned glyphs that are
 * measured or blended through a Painter. Measure and Draw run the same chain: Decode fills chars_
 * with code points and colours, Shape gives each its advance, BreakLines cuts them into lines_,
 * and Elide may shorten lines when wrapping is off. The steps depend on that order, because each
 * reads what the previous one left in chars_ and lines_. Every call overwrites both, so nothing
 * carries over from one text to the next.
 */
#include "render/TextPainter.h"

#include <algorithm>
#include <cmath>

namespace render {
namespace {

// One code point from UTF-8 at text[i], advancing i; malformed bytes give U+FFFD.
char32_t NextCodepoint(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i++]);
    if (b0 < 0x80) return b0;
    int extra;
    char32_t cp;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it gets decoded as the start of the next
        // character. Valid input such as E2 80 A6 builds up as 0x2, 0x80, 0x2026.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

bool ParseTextColor(std::string_view v, engine::Color& out) {
    // One quote is stripped from each end independently, so an unmatched quote is accepted too.
    if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
    if (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
    if (!v.empty() && v.front() == '#') {
        v.remove_prefix(1);
        if (v.size() != 6 && v.size() != 8) return false;
        // Alpha starts at 255 so that six digits give an opaque colour; eight digits overwrite it.
        // "#ff8000" becomes 255, 128, 0, 255. On failure out is left untouched.
        std::uint8_t c[4] = {0, 0, 0, 255};
        for (std::size_t k = 0; k < v.size() / 2; ++k) {
            const int hi = Hex(v[2 * k]), lo = Hex(v[2 * k + 1]);
            if (hi < 0 || lo < 0) return false;
            c[k] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        out = engine::Color::FromBytes(c[0], c[1], c[2], c[3]);
        return true;
    }
    struct Named {
        std::string_view name;
        engine::Color color;
    };
    static constexpr Named names[] = {
        {"red", {1, 0, 0, 1}},           {"orange", {1, 0.647f, 0, 1}}, {"yellow", {1, 0.922f, 0.016f, 1}},
        {"green", {0, 0.502f, 0, 1}},    {"lime", {0, 1, 0, 1}},        {"blue", {0, 0, 1, 1}},
        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},     {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},         {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"purple", {0.502f, 0, 0.502f, 1}}, {"brown", {0.647f, 0.165f, 0.165f, 1}},
    };
    for (const auto& n : names) {
        // The match is exact and case-sensitive: "Red" is not found.
        if (n.name == v) {
            out = n.color;
            return true;
        }
    }
    return false;
}

// Flattens the markup so that later steps see only characters, each carrying its own colour. A tag
// that isn't recognised, or whose colour doesn't parse, falls through and is shown literally from
// its '<'.
void TextPainter::Decode(std::string_view text, const TextStyle& style) {
    chars_.clear();
    constexpr int kDepth = 8;
    engine::Color stack[kDepth];
    int depth = 0;
    engine::Color current = style.color;
    std::size_t i = 0;
    while (i < text.size()) {
        if (style.richText && text[i] == '<') {
            const std::size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                engine::Color c;
                if (StartsWith(tag, "color=") && ParseTextColor(tag.substr(6), c)) {
                    // The colour in force is saved for the matching close tag; the depth test
                    // keeps the write inside the array.
                    if (depth < kDepth) stack[depth++] = current;
                    // The tag's alpha is scaled by the style's, so fading a label fades its
                    // coloured spans as well: an opaque tag in a half-transparent style comes out
                    // at 0.5.
                    c.a *= style.color.a;
                    current = c;
                    i = close + 1;
                    continue;
                }
                if (tag == "/color") {
                    current = depth > 0 ? stack[--depth] : style.color;
                    i = close + 1;
                    continue;
                }
                // Emphasis has no face of its own here: the tags go, the text stays plain.
                if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i") {
                    i = close + 1;
                    continue;
                }
            }
        }
        const char32_t cp = NextCodepoint(text, i);
        // Dropping the carriage return makes CR LF count as a single line break.
        if (cp == '\r') continue;
        chars_.push_back(Char{cp, current, 0});
    }
}

// Kerning with the following character is folded into the advance, so later steps can get widths
// by plain adding and subtracting. A tab is as wide as four spaces, and no kerning is applied
// across a newline.
void TextPainter::Shape(Font& font, int size) {
    for (std::size_t k = 0; k < chars_.size(); ++k) {
        Char& c = chars_[k];
        if (c.codepoint == '\n') {
            c.advance = 0;
            continue;
        }
        const char32_t cp = c.codepoint == '\t' ? U' ' : c.codepoint;
        c.advance = font.GetGlyph(cp, size).advance * (c.codepoint == '\t' ? 4.0f : 1.0f);
        if (k + 1 < chars_.size() && chars_[k + 1].codepoint != '\n') c.advance += font.Kerning(cp, chars_[k + 1].codepoint, size);
    }
}

// Greedy breaking. With a limit of 50 and advances of 10, "abc defg" overflows at 'e' and goes
// back to the space, giving "abc" (30) and then "defg" (40).
void TextPainter::BreakLines(float maxWidth, bool wrap) {
    lines_.clear();
    const std::size_t n = chars_.size();
    std::size_t begin = 0;
    float width = 0;
    std::size_t lastSpace = n;  // none in this line
    float widthAtSpace = 0;
    std::size_t k = 0;
    while (k < n) {
        const Char& c = chars_[k];
        if (c.codepoint == '\n') {
            lines_.push_back(Line{begin, k, width});
            begin = k + 1;
            width = 0;
            lastSpace = n;
            ++k;
            continue;
        }
        if (c.codepoint == ' ') {
            lastSpace = k;
            widthAtSpace = width;
        }
        // Requiring k > begin puts at least one character on each line, so the loop ends even when
        // a single glyph is wider than the limit. Spaces never force a break; they hang over the
        // edge and are trimmed below.
        if (wrap && width + c.advance > maxWidth && k > begin && c.codepoint != ' ') {
            if (lastSpace != n && lastSpace > begin) {
                lines_.push_back(Line{begin, lastSpace, widthAtSpace});
                begin = lastSpace + 1;
                // Characters after the space were already added to the old line, so they are
                // scanned again for the new one.
                k = begin;
            } else {
                lines_.push_back(Line{begin, k, width});
                begin = k;
            }
            width = 0;
            lastSpace = n;
            continue;
        }
        width += c.advance;
        ++k;
    }
    // Pushed unconditionally, so empty text still has one line and a final newline adds an empty
    // one.
    lines_.push_back(Line{begin, n, width});
    // Spaces at the end of a line take no room when aligning.
    for (Line& line : lines_) {
        while (line.end > line.begin && chars_[line.end - 1].codepoint == ' ') {
            line.width -= chars_[line.end - 1].advance;
            --line.end;
        }
    }
}

void TextPainter::Elide(Font& font, int size, float maxWidth) {
    constexpr char32_t kEllipsis = U'\u2026';
    const float ellipsis = font.GetGlyph(kEllipsis, size).advance;
    for (Line& line : lines_) {
        if (line.width <= maxWidth || line.end == line.begin) continue;
        // Drop characters from the end (and the spaces before the cut) until the ellipsis fits.
        const engine::Color colour = chars_[line.end - 1].color;
        // With a limit of 50, an ellipsis of 10 and seven characters of 10, three are dropped: 40
        // + 10 fits. If nothing fits, the ellipsis stands alone and may be wider than the limit.
        while (line.end > line.begin && (line.width + ellipsis > maxWidth || chars_[line.end - 1].codepoint == ' ')) {
            line.width -= chars_[line.end - 1].advance;
            --line.end;
        }
        // At least one character was dropped, so its slot takes the ellipsis.
        chars_[line.end] = Char{kEllipsis, colour, ellipsis};
        ++line.end;
        line.width += ellipsis;
    }
}

TextPainter::Size TextPainter::Measure(Font& font, std::string_view text, const TextStyle& style, float maxWidth) {
    const int size = Font::ClampSize(style.pixelSize);
    Decode(text, style);
    Shape(font, size);
    BreakLines(maxWidth, style.wrap);
    if (style.elide && !style.wrap) Elide(font, size, maxWidth);
    Size s;
    for (const Line& l : lines_) s.width = std::max(s.width, l.width);
    s.lines = static_cast<int>(lines_.size());
    // Counts a full line height for each line, unlike the block height in Draw, whose last line
    // counts only ascender to descender.
    s.height = font.GetMetrics(size).lineHeight * style.lineSpacing * static_cast<float>(s.lines);
    return s;
}

void TextPainter::Draw(Painter& painter, Font& font, std::string_view text, const TextStyle& style, float x0, float y0,
                       float x1, float y1) {
    // Written as a negated comparison so that NaN coordinates are rejected along with empty boxes.
    if (text.empty() || !(x1 > x0 && y1 > y0)) return;
    // A box far beyond any frame is cut down first, so positions stay in range of an int.
    constexpr float kFar = 1e6f;
    x0 = std::clamp(x0, -kFar, kFar), x1 = std::clamp(x1, -kFar, kFar);
    y0 = std::clamp(y0, -kFar, kFar), y1 = std::clamp(y1, -kFar, kFar);
    const int size = Font::ClampSize(style.pixelSize);
    Decode(text, style);
    Shape(font, size);
    BreakLines(x1 - x0, style.wrap);
    if (style.elide && !style.wrap) Elide(font, size, x1 - x0);
    const Font::Metrics& m = font.GetMetrics(size);
    const float lineHeight = m.lineHeight * style.lineSpacing;
    const float blockHeight = lineHeight * static_cast<float>(lines_.size() - 1) + (m.ascender - m.descender);
    // Relies on the alignment values running row by row: 5 gives row 1, column 2, middle right.
    const int row = static_cast<int>(style.alignment) / 3;  // 0 upper, 1 middle, 2 lower
    const int column = static_cast<int>(style.alignment) % 3;  // 0 left, 1 centre, 2 right
    float top = y0;
    if (row == 1) top = y0 + ((y1 - y0) - blockHeight) * 0.5f;
    if (row == 2) top = y1 - blockHeight;

    const PixelBox saved = painter.clip();
    // Intersects the box, rounded outwards to whole pixels, with the caller's clip, so drawing
    // can't spread beyond either. The saved clip is restored at the end.
    painter.SetClip({std::max(saved.x0, static_cast<int>(std::floor(x0))), std::max(saved.y0, static_cast<int>(std::floor(y0))),
                     std::min(saved.x1, static_cast<int>(std::ceil(x1))), std::min(saved.y1, static_cast<int>(std::ceil(y1)))});
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const Line& line = lines_[l];
        // Each baseline is rounded from the unrounded total, so errors don't build up: a line
        // height of 18.4 gives offsets 0, 18, 37, 55 from a whole-pixel start.
        const float baseline = std::round(top + m.ascender + lineHeight * static_cast<float>(l));
        if (baseline + (-m.descender) < static_cast<float>(painter.clip().y0)) continue;
        if (baseline - m.ascender > static_cast<float>(painter.clip().y1)) break;
        float pen = x0;
        if (column == 1) pen = x0 + ((x1 - x0) - line.width) * 0.5f;
        if (column == 2) pen = x1 - line.width;
        pen = std::round(pen);
        for (std::size_t k = line.begin; k < line.end; ++k) {
            const Char& c = chars_[k];
            if (c.codepoint != ' ' && c.codepoint != '\t') {
                const Font::Glyph& g = font.GetGlyph(c.codepoint, size);
                if (!g.bitmap.empty()) {
                    // The pen keeps its fraction between glyphs and only the drawn position is
                    // rounded. The glyph's top is subtracted because it is measured upwards from
                    // the baseline while frame y runs down.
                    painter.BlendMask(g.bitmap.data(), g.width, g.height, g.width, static_cast<int>(std::lround(pen)) + g.left,
                                      static_cast<int>(baseline) - g.top, c.color);
                }
            }
            pen += c.advance;
        }
    }
    painter.SetClip(saved);
}

}  // namespace render
