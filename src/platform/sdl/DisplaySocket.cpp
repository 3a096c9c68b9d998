// Apart from the window's code: X11's headers define names (None, Status, Bool) it uses.
#include "platform/sdl/DisplaySocket.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>

#if ZELTO_HAVE_X11
#include <X11/Xlib.h>
#endif
#if ZELTO_HAVE_WAYLAND
#include <wayland-client.h>
#endif

namespace platform::sdl {

bool DisplaySocket::Open(SDL_Window* window) {
    fd_ = -1;
    x11Display_ = nullptr;
    wayland_ = nullptr;
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!window || !SDL_GetWindowWMInfo(window, &wm)) return false;
#if ZELTO_HAVE_X11
    if (wm.subsystem == SDL_SYSWM_X11 && wm.info.x11.display) {
        x11Display_ = wm.info.x11.display;
        fd_ = ConnectionNumber(wm.info.x11.display);
    }
#endif
#if ZELTO_HAVE_WAYLAND
    if (wm.subsystem == SDL_SYSWM_WAYLAND && wm.info.wl.display) {
        wayland_ = wm.info.wl.display;
        fd_ = wl_display_get_fd(wm.info.wl.display);
    }
#endif
    return fd_ >= 0;
}

bool DisplaySocket::Queued() const {
#if ZELTO_HAVE_X11
    if (x11Display_ && XEventsQueued(static_cast<Display*>(x11Display_), QueuedAlready) > 0) return true;
#endif
#if ZELTO_HAVE_WAYLAND
    // Events read off the socket already wait in the display's queue (a roundtrip of ours reads
    // SDL's too).
    if (wayland_) {
        auto* display = static_cast<wl_display*>(wayland_);
        if (wl_display_prepare_read(display) != 0) return true;
        wl_display_cancel_read(display);
    }
#endif
    return false;
}

bool DisplaySocket::Pending() const {
    if (fd_ < 0) return true;
    if (Queued()) return true;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) != 0;  // an error too: SDL's pump is the one to see it
}

bool DisplaySocket::Wait(int milliseconds) const {
    if (fd_ < 0) {
        if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, std::max(milliseconds, 0)) != 0;
}

}  // namespace platform::sdl
