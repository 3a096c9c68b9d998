/*
 * Shuts SDL down when the session object is destroyed.
 */
#include "platform/sdl/SdlSession.h"

#include <SDL.h>

namespace platform::sdl {

SdlSession::~SdlSession() { SDL_Quit(); }

}  // namespace platform::sdl
