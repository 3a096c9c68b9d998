#pragma once
// An RGBA image, 8 bits a channel, rows from the top, colours not premultiplied (as PNG stores
// them). The renderer draws into one; a backend presents or encodes it.
//
// A frame may instead be laid over pixels someone else holds, stored in the order a display
// server reads them (blue, green, red, then a byte it ignores): a window draws straight into the
// memory it shares with the server, with no copy on the way. Its colours are the same; only the
// bytes are in another order.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace render {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend constexpr bool operator==(const Rgba8&, const Rgba8&) = default;
};

// The bytes of a pixel in memory.
enum class PixelOrder : std::uint8_t { Rgba, Bgra };

class Frame {
public:
    static constexpr int kDefaultWidth = 1080;   // a portrait phone
    static constexpr int kDefaultHeight = 2340;
    static constexpr int kMaxSide = 16384;               // larger sizes are refused, not attempted

    Frame() : Frame(kDefaultWidth, kDefaultHeight) {}
    Frame(int width, int height) { Resize(width, height); }  // an empty frame when the size is refused
    // A copy or a moved-to frame is a frame of its own (see identity).
    Frame(const Frame& other);  // pixels of its own, in the same order
    Frame(Frame&& other) noexcept;
    Frame& operator=(const Frame& other);
    Frame& operator=(Frame&& other) noexcept;

    // A frame over width x height pixels held elsewhere (rows without padding), drawn in place;
    // they must outlive it. Resize gives it pixels of its own.
    static Frame Over(std::uint32_t* pixels, int width, int height, PixelOrder order);
    PixelOrder order() const { return order_; }
    // A colour as this frame's bytes hold it, and back (swapping red and blue is its own inverse).
    Rgba8 Stored(Rgba8 c) const { return order_ == PixelOrder::Bgra ? Rgba8{c.b, c.g, c.r, c.a} : c; }

    // Contents undefined afterwards; storage is kept when it fits. A size outside 1..kMaxSide
    // leaves the frame empty (0 x 0) and says why in error.
    bool Resize(int width, int height, std::string* error = nullptr);
    bool empty() const { return width_ == 0 || height_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }

    Rgba8 At(int x, int y) const { return Stored(Unpack(pixels_[Index(x, y)])); }  // y from the top
    void Set(int x, int y, Rgba8 c) { pixels_[Index(x, y)] = Pack(Stored(c)); }
    // Rows of packed pixels (see Pack; in order()), for drawing loops.
    std::uint32_t* pixelRow(int y) { return pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    const std::uint32_t* pixelRow(int y) const {
        return pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    // Bytes R, G, B, A per pixel (in order()), rows from the top without padding: what PNG and
    // textures take.
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(pixels_); }
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(pixels_); }
    std::size_t byteCount() const { return pixelCount() * sizeof(std::uint32_t); }

    // A pixel as the four bytes R, G, B, A in memory order, whatever the machine's byte order.
    static std::uint32_t Pack(Rgba8 c) {
        std::uint32_t v;
        std::memcpy(&v, &c, sizeof v);
        return v;
    }
    static Rgba8 Unpack(std::uint32_t v) {
        Rgba8 c;
        std::memcpy(static_cast<void*>(&c), &v, sizeof v);
        return c;
    }

    void Clear(Rgba8 c);

    // Unique to this frame object for its life (never reused by a later one, even at the same
    // address): whoever keeps a frame's pixels from one use to the next can tell it is the same.
    std::uint64_t identity() const { return identity_; }
    // [x0, x1) × [y0, y1), limited to the frame; whole rows at once where the box spans them.
    void Fill(int x0, int y0, int x1, int y1, Rgba8 c);
    // n pixels of one value from p on, at the C library's fill speed.
    static void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t v);

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    static std::uint64_t NextIdentity();
    std::size_t pixelCount() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> own_;
    std::uint32_t* pixels_ = nullptr;  // own_'s, or those the frame is laid over
    PixelOrder order_ = PixelOrder::Rgba;
    std::uint64_t identity_ = NextIdentity();
};

static_assert(sizeof(Rgba8) == 4, "frames are packed RGBA bytes");

}  // namespace render
