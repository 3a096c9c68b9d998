#include "render/Frame.h"

#include <algorithm>
#include <cwchar>

namespace render {

std::uint64_t Frame::NextIdentity() {
    static std::uint64_t next = 0;  // frames are made on the one thread
    // Counting starts at 1, so 0 is not handed out.
    return ++next;
}

Frame::Frame(const Frame& other) : width_(other.width_), height_(other.height_), order_(other.order_) {
    own_.assign(other.pixels_, other.pixels_ + other.pixelCount());
    pixels_ = own_.data();
}

Frame::Frame(Frame&& other) noexcept
    : width_(other.width_), height_(other.height_), own_(std::move(other.own_)), pixels_(other.pixels_), order_(other.order_) {
    other.width_ = other.height_ = 0;
    other.own_.clear();
    other.pixels_ = nullptr;
    other.identity_ = NextIdentity();
}

Frame& Frame::operator=(const Frame& other) {
    if (this == &other) return *this;
    width_ = other.width_;
    height_ = other.height_;
    order_ = other.order_;
    own_.assign(other.pixels_, other.pixels_ + other.pixelCount());
    pixels_ = own_.data();
    identity_ = NextIdentity();
    return *this;
}

Frame& Frame::operator=(Frame&& other) noexcept {
    if (this == &other) return *this;
    width_ = other.width_;
    height_ = other.height_;
    order_ = other.order_;
    own_ = std::move(other.own_);
    pixels_ = other.pixels_;
    identity_ = NextIdentity();
    other.width_ = other.height_ = 0;
    other.own_.clear();
    other.pixels_ = nullptr;
    other.identity_ = NextIdentity();
    return *this;
}

Frame Frame::Over(std::uint32_t* pixels, int width, int height, PixelOrder order) {
    Frame f(0, 0);
    if (pixels && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide) {
        f.width_ = width;
        f.height_ = height;
        f.pixels_ = pixels;
        f.order_ = order;
    }
    return f;
}

bool Frame::Resize(int width, int height, std::string* error) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        if (error) {
            *error = "frame size " + std::to_string(width) + " x " + std::to_string(height) + " is outside 1.." +
                     std::to_string(kMaxSide) + " pixels a side";
        }
        width_ = height_ = 0;
        own_.clear();
        pixels_ = nullptr;
        return false;
    }
    if (pixels_ != own_.data()) own_.clear();  // laid over someone's pixels: none of them are kept
    width_ = width;
    height_ = height;
    own_.resize(pixelCount());
    pixels_ = own_.data();
    return true;
}

void Frame::FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t v) {
    // The C library picks the widest stores the processor has at run time; a plain loop is held
    // to what the build may assume of every processor. In WebAssembly it is the other way round:
    // the C library stores a word at a time, and the loop the compiler makes stores vectors.
#if defined(__wasm_simd128__)
    constexpr bool kLibraryFill = false;
#else
    constexpr bool kLibraryFill = sizeof(wchar_t) == sizeof(std::uint32_t);
#endif
    if constexpr (kLibraryFill) {
        wchar_t w;
        std::memcpy(&w, &v, sizeof w);
        std::wmemset(reinterpret_cast<wchar_t*>(p), w, n);
    } else {
        std::fill(p, p + n, v);
    }
}

void Frame::Clear(Rgba8 c) { Fill(0, 0, width_, height_, c); }

void Frame::Fill(int x0, int y0, int x1, int y1, Rgba8 c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    if (x1 <= x0 || y1 <= y0) return;
    c = Stored(c);
    const std::uint32_t v = Pack(c);
    if (x0 == 0 && x1 == width_) {
        std::uint32_t* first = pixelRow(y0);
        const std::size_t n = static_cast<std::size_t>(y1 - y0) * static_cast<std::size_t>(width_);
        if (c.r == c.g && c.g == c.b && c.b == c.a) std::memset(first, c.r, n * sizeof v);
        else FillPixels(first, n, v);
        return;
    }
    for (int y = y0; y < y1; ++y) FillPixels(pixelRow(y) + x0, static_cast<std::size_t>(x1 - x0), v);
}

}  // namespace render
