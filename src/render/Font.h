#pragma once
// A TrueType (or any FreeType-readable) font, rasterised on demand and cached per glyph and pixel
// size, so drawing the same text again finds every glyph ready and allocates nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace render {

class Font;

struct FontLoadResult {
    std::shared_ptr<Font> font;  // null on failure
    std::string error;           // "<path>: <what>"; empty on success
};

class Font {
public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr int kMinPixelSize = 1;
    static constexpr int kMaxPixelSize = 512;  // larger text is drawn at this size

    static FontLoadResult Load(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    struct Glyph {
        int width = 0, height = 0;   // bitmap, pixels
        int left = 0, top = 0;       // bitmap's top-left from the pen on the baseline (top: up)
        float advance = 0;           // pen movement, pixels
        std::vector<std::uint8_t> bitmap;  // coverage, width × height, rows from the top
    };

    struct Metrics {
        float ascender = 0, descender = 0, lineHeight = 0;  // pixels; descender is negative
    };

    static int ClampSize(float pixelSize);              // the size actually drawn
    const Glyph& GetGlyph(char32_t codepoint, int pixelSize);  // a blank glyph when the font has none
    const Metrics& GetMetrics(int pixelSize);
    float Kerning(char32_t left, char32_t right, int pixelSize);
    const std::string& path() const { return path_; }
    std::size_t cachedGlyphs() const { return glyphs_.size(); }
    // Forgets every glyph when more than maxGlyphs are cached (text that keeps changing script or
    // size). Glyph references taken before are invalid afterwards, so call it between drawings.
    void TrimCache(std::size_t maxGlyphs);

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl, std::string path);
    bool SelectSize(int pixelSize);

    std::unique_ptr<Impl> impl_;
    std::string path_;
    int selectedSize_ = 0;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::unordered_map<int, Metrics> metrics_;
};

}  // namespace render
