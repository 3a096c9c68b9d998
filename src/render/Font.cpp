/*
 * Loads a scalable font through FreeType and supplies line metrics, glyph coverage bitmaps and
 * kerning at whole pixel sizes. The face holds one current size, shared by these lookups, so each
 * goes through SelectSize before it reads from the face. Metrics and glyphs are worked out once
 * and then served from their maps, failures included.
 */
#include "render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/TextLines.h"

namespace render {
namespace {

// FT_Error_String gives null when FreeType was built without its message table, so the number is
// shown instead.
std::string FreeTypeMessage(FT_Error error) {
    const char* text = FT_Error_String(error);
    return text ? text : "FreeType error " + std::to_string(error);
}

}  // namespace

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, because closing the library also destroys its faces. This runs on each
    // early return of Load too.
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

Font::Font(std::unique_ptr<Impl> impl, std::string path) : impl_(std::move(impl)), path_(std::move(path)) {}
Font::~Font() = default;

FontLoadResult Font::Load(const std::string& path) {
    // FreeType opens the path itself and would wait for ever on a FIFO; only a regular file can be a font.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    const std::string shown = engine::PrintablePath(path);  // a settings value: any bytes, any length
    if (!std::filesystem::exists(status)) return {nullptr, shown + ": no such file"};
    if (!std::filesystem::is_regular_file(status)) return {nullptr, shown + ": not a regular file"};
    auto impl = std::make_unique<Impl>();
    if (FT_Error e = FT_Init_FreeType(&impl->library)) return {nullptr, shown + ": cannot start FreeType: " + FreeTypeMessage(e)};
    if (FT_Error e = FT_New_Face(impl->library, path.c_str(), 0, &impl->face)) {
        // Keeps the destructor from releasing a face that was never opened.
        impl->face = nullptr;
        return {nullptr, shown + ": not a usable font file: " + FreeTypeMessage(e)};
    }
    if (!(impl->face->face_flags & FT_FACE_FLAG_SCALABLE)) {
        return {nullptr, shown + ": the font has only fixed-size bitmaps; a scalable (outline) font is needed"};
    }
    if (FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE) != 0) {
        return {nullptr, shown + ": the font has no Unicode character map"};
    }
    // The constructor is private, so std::make_shared could not call it.
    return {std::shared_ptr<Font>(new Font(std::move(impl), path)), {}};
}

int Font::ClampSize(float pixelSize) {
    // Written as a negation so that NaN lands here too. Huge and infinite sizes are caught next,
    // before lround; 12.5 becomes 13.
    if (!(pixelSize >= 1)) return kMinPixelSize;
    if (pixelSize >= static_cast<float>(kMaxPixelSize)) return kMaxPixelSize;
    return static_cast<int>(std::lround(pixelSize));
}

// A refused size leaves selectedSize_ as it was. The initial 0 means no size is set yet, so
// callers pass at least 1, as ClampSize gives.
bool Font::SelectSize(int pixelSize) {
    if (pixelSize == selectedSize_) return true;
    if (FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    selectedSize_ = pixelSize;
    return true;
}

const Font::Metrics& Font::GetMetrics(int pixelSize) {
    if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
    Metrics m;
    if (SelectSize(pixelSize)) {
        const FT_Size_Metrics& s = impl_->face->size->metrics;
        // FreeType counts in 64ths of a pixel: 1152 is 18 pixels.
        m.ascender = static_cast<float>(s.ascender) / 64.0f;
        m.descender = static_cast<float>(s.descender) / 64.0f;
        m.lineHeight = static_cast<float>(s.height) / 64.0f;
    }
    // Without a usable line height all three values are estimated from the size: 20 gives 16, -4
    // and 24.
    if (!(m.lineHeight > 0)) m = {static_cast<float>(pixelSize) * 0.8f, -static_cast<float>(pixelSize) * 0.2f, static_cast<float>(pixelSize) * 1.2f};
    return metrics_.emplace(pixelSize, m).first->second;
}

const Font::Glyph& Font::GetGlyph(char32_t codepoint, int pixelSize) {
    // The size fills the upper 32 bits and the codepoint the lower, so no two pairs share a key.
    const std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | codepoint;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph g;
    FT_Face face = impl_->face;
    if (SelectSize(pixelSize)) {
        // A codepoint the font lacks gives index 0, the font's own missing-glyph shape, which is
        // rendered like any other.
        const FT_UInt index = FT_Get_Char_Index(face, codepoint);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
            // A space has an advance but no pixels, so it keeps an empty bitmap.
            if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.width > 0 && b.rows > 0) {
                g.width = static_cast<int>(b.width);
                g.height = static_cast<int>(b.rows);
                g.left = face->glyph->bitmap_left;
                g.top = face->glyph->bitmap_top;
                g.bitmap.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
                for (int y = 0; y < g.height; ++y) {
                    // FreeType's rows may be padded (pitch beyond width), while ours are tight, so
                    // they are copied one by one.
                    const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
                    std::memcpy(g.bitmap.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width), src,
                                static_cast<std::size_t>(g.width));
                }
            }
        }
    }
    // A failed glyph is stored blank as well and not tried again. Later insertions leave
    // references into the map valid; only clearing ends them.
    return glyphs_.emplace(key, std::move(g)).first->second;
}

// Drops all glyphs at once, with no record of which were used lately; exactly maxGlyphs are still
// kept.
void Font::TrimCache(std::size_t maxGlyphs) {
    if (glyphs_.size() > maxGlyphs) glyphs_.clear();
}

// The result is added to the pen between the two glyphs: -64 moves them one pixel closer. It is
// looked up anew on each call.
float Font::Kerning(char32_t left, char32_t right, int pixelSize) {
    FT_Face face = impl_->face;
    if (!FT_HAS_KERNING(face) || !SelectSize(pixelSize)) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &k) != 0) return 0;
    return static_cast<float>(k.x) / 64.0f;
}

}  // namespace render
