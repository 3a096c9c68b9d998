#pragma once
// SDL and ALSA write their own diagnostics to stderr. Routed into the runtime log at Debug, they
// stay off a user's terminal unless someone asks for the detail (--log-level debug).

namespace platform::sdl {

// Sends SDL's log lines, and ALSA's error lines where the build has ALSA's header, to
// engine::Debug::LogDebug. everything: SDL's every category down to its verbose lines (for
// --log-level debug), else SDL's own defaults. Safe before SDL_Init and to call more than once.
void RouteLibraryLogs(bool everything = false);

}  // namespace platform::sdl
