#pragma once
// SDL itself, for as long as an output runs on it: the window, sound and readings start their
// own parts of it, and it goes down whole when the session does, after everything made on it.

namespace platform::sdl {

class SdlSession {
public:
    SdlSession() = default;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    ~SdlSession();
};

}  // namespace platform::sdl
