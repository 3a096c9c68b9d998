#pragma once
// Hands links to the desktop's browser or mail program through xdg-open. The link is passed as
// one argument of its own (no shell), and only web and mail links are passed at all: a link
// comes from the settings file or the dongle's firmware check, and must not be able to open local
// files or smuggle in an option.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::sdl {

// Why the link may not be opened; empty when it may: http, https or mailto, printable ASCII
// without spaces, at most 2048 characters.
std::string UrlRefusal(std::string_view url);

class UrlOpener {
public:
    UrlOpener() = default;
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;
    ~UrlOpener();  // reaps children that have ended; a browser still running is left alone

    // Starts xdg-open for the link, or logs why it is refused or could not start. Never blocks.
    void Open(std::string_view url);
    void Reap();  // collects the exit status of children that have ended

private:
    std::vector<pid_t> children_;
};

}  // namespace platform::sdl
