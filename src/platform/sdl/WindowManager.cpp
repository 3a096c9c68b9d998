// Apart from the window's code: X11's headers define names (None, Status, Success) it uses.
#include "platform/sdl/WindowManager.h"

#if ZELTO_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform::sdl {

bool WindowManagerAnswers(SDL_Window* window) {
#if ZELTO_HAVE_X11
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return true;
    Display* display = wm.info.x11.display;
    // A window manager names its check window on the root; the name left behind by one that
    // died costs only the wait.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    Window named = None;
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data) named = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return named != None;
#else
    (void)window;
    return true;
#endif
}

}  // namespace platform::sdl
