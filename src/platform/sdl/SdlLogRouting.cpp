/*
 * Sends the messages of SDL, and of ALSA where it is built in, to the engine's debug log, each
 * prefixed with its source.
 */
#include "platform/sdl/SdlLogRouting.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/Log.h"

#if ZELTO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace platform::sdl {
namespace {

// Categories other than audio and video get the plain "SDL: " prefix.
void FromSdl(void*, int category, SDL_LogPriority, const char* message) {
    std::string line = "SDL";
    if (category == SDL_LOG_CATEGORY_AUDIO) line += " audio";
    if (category == SDL_LOG_CATEGORY_VIDEO) line += " video";
    line.append(": ").append(message ? message : "");
    engine::Debug::LogDebug(line);
}

#if ZELTO_HAVE_ALSA
// SDL opens ALSA itself (as a plug-in loaded at run time); the handler is libasound's own global,
// so it holds for that opening too.
void FromAlsa(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    // Fixed buffers: vsnprintf cuts longer text at 511 characters and still terminates it.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    char where[256];
    // The error text is added for a nonzero code and left out otherwise.
    std::snprintf(where, sizeof where, "ALSA %s:%d (%s)%s%s: ", file ? file : "?", line, function ? function : "?",
                  err ? " " : "", err ? snd_strerror(err) : "");
    engine::Debug::LogDebug(std::string(where) + text);
}
#endif

}  // namespace

void RouteLibraryLogs(bool everything) {
    SDL_LogSetOutputFunction(FromSdl, nullptr);
    if (everything) {
        SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    } else {
        // Restores SDL's default priorities, so a later call with false undoes an earlier one with
        // true.
        SDL_LogResetPriorities();
    }
#if ZELTO_HAVE_ALSA
    snd_lib_error_set_handler(FromAlsa);
#endif
}

}  // namespace platform::sdl
