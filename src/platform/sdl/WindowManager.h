#pragma once
#include <SDL.h>

namespace platform::sdl {

// Whether something will answer a window's request for fullscreen. A bare X server (a kiosk's)
// has no window manager, and SDL waits a tenth of a second for an answer to each request there.
// True where it cannot tell (another video driver, or built without X11's headers).
bool WindowManagerAnswers(SDL_Window* window);

}  // namespace platform::sdl
