#pragma once
// The display server's connection under SDL's video, looked at without SDL: whether the server
// sent anything SDL has not yet taken. SDL's event pump reads the socket several times and does
// its own bookkeeping each time it runs, which cost an idle window more than a sleeping frame
// loop's waking; with this the window pumps only when something came (and now and then anyway).
#include <SDL.h>

namespace platform::sdl {

class DisplaySocket {
public:
    // The window's connection; false (and then Pending() is always true) for a video driver
    // whose connection is not known here.
    bool Open(SDL_Window* window);
    bool known() const { return fd_ >= 0; }
    // True when the server's socket has something to read, or the client library holds events
    // read off it already; always true when unknown.
    bool Pending() const;
    // The client library's part of that alone, which needs no system call.
    bool Queued() const;
    // Waits up to milliseconds for the socket to have something to read; true when it has (or
    // on an error, which SDL's pump is the one to see). Unknown: false after the whole wait.
    bool Wait(int milliseconds) const;

private:
    int fd_ = -1;
    void* x11Display_ = nullptr;  // X11: Xlib's queue may hold events already read
    void* wayland_ = nullptr;     // Wayland: so may the display's default queue
};

}  // namespace platform::sdl
