#pragma once
// A window's pixels in memory the display server reads itself, written in place and shown a
// rectangle at a time, for a window without a GPU. SDL's own window surface does the same on X11
// but waits for the server after every update (a round trip, most of an idle window's cost of
// showing a frame), and has none on Wayland.
//
// X11: one MIT-SHM image; an update is sent and not waited for. Wayland: two buffers shared with
// the compositor (wl_shm), the damage said, instead of a GL rasteriser's texture.
#include <SDL.h>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform::sdl {

// Four bytes a pixel, each channel a byte at its shift.
struct SurfacePixels {
    std::uint8_t* data = nullptr;
    int pitch = 0, w = 0, h = 0;
    unsigned rshift = 0, gshift = 0, bshift = 0;
    std::uint32_t amask = 0;  // set in every pixel written (0 where the server has no alpha)
    std::uint32_t made = 0;   // which pixels these are: another number, other memory, whatever the address
};

class SharedSurface {
public:
    virtual ~SharedSurface() = default;
    // Pixels of width x height (the window's pixels), ready to be written: what was there last
    // is kept while the size stays. Empty (no data) when they cannot be had.
    virtual SurfacePixels Pixels(int width, int height) = 0;
    // The rectangles written since Pixels are shown.
    virtual void Show(std::span<const SDL_Rect> rects) = 0;
    // True when Pixels hands out the same pixels each time while the size stays, holding what
    // was written last (one image, not buffers taken in turn): a frame can be drawn in them.
    virtual bool keepsPixels() const = 0;
    virtual const char* name() const = 0;  // for the log: how the frames get to the server
};

// The window's shared surface on its display; nullptr, with why, where there is none (another
// video driver, a server without shared memory, a remote display).
std::unique_ptr<SharedSurface> OpenSharedSurface(SDL_Window* window, std::string* why);

}  // namespace platform::sdl
