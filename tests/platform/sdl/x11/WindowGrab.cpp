// Writes what the X server shows of a top-level window, found by its title, as a PNG: the
// window's own pixels as another client reads them back.
//
//   window_grab TITLE OUT.png
//
// Exit status 0 when written, 1 when no such window is shown, 2 on any other failure.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "render/Frame.h"
#include "render/Png.h"

namespace {

// Searches depth first, a window before its children, and returns the first exact match or 0 when
// there is none. The whole tree has to be walked, since a window manager may have put the titled
// window inside a frame of its own.
Window FindByTitle(Display* display, Window under, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) && name) {
        const bool same = std::strcmp(name, title) == 0;
        // Xlib allocates the name, so it is freed before either way out.
        XFree(name);
        if (same) return under;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = FindByTitle(display, children[i], title);
    if (children) XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_grab TITLE OUT.png\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_grab: no display\n");
        return 2;
    }
    const Window window = FindByTitle(display, DefaultRootWindow(display), argv[1]);
    XWindowAttributes a{};
    // Reading the pixels of a window that is not viewable is an X error, so a hidden one is turned
    // away here as not shown.
    if (!window || !XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) {
        std::fprintf(stderr, "window_grab: no window titled \"%s\" is shown\n", argv[1]);
        return 1;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "window_grab: the window's pixels cannot be read\n");
        return 2;
    }
    render::Frame shot(a.width, a.height);
    // Moves a channel down to the lowest bits by the position of its mask: with mask 0xFF0000,
    // pixel 0x123456 is shifted by 16 and gives 0x12.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return static_cast<std::uint8_t>((pixel >> shift) & 0xFF);
    };
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            shot.Set(x, y, {channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask), 255});
        }
    }
    // The pixels are all in the frame by now, so the image and the connection can go before the
    // file is written.
    XDestroyImage(image);
    XCloseDisplay(display);
    std::string error;
    if (!render::WritePng(shot, argv[2], &error)) {
        std::fprintf(stderr, "window_grab: %s\n", error.c_str());
        return 2;
    }
    return 0;
}
