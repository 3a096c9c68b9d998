/*
 * Checks a link's text, starts a separate process for one that passes, and remembers the process
 * id until its exit status has been collected. Open reaps before it starts anything, so ended
 * children do not pile up as zombies from link to link; the destructor makes one last pass without
 * waiting.
 */
#include "platform/sdl/UrlOpener.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/Log.h"

extern char** environ;

namespace platform::sdl {

std::string UrlRefusal(std::string_view url) {
    if (url.empty()) return "the link is empty";
    if (url.size() > 2048) return "the link is longer than 2048 characters";
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F) return "the link holds a space, a control or a non-ASCII character";
    }
    auto starts = [&](std::string_view scheme) {
        // A scheme with nothing after it does not count: "mailto:" is no longer than the scheme
        // itself, while "mailto:a" goes on to the comparison.
        if (url.size() <= scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            const char c = static_cast<char>(url[i] >= 'A' && url[i] <= 'Z' ? url[i] - 'A' + 'a' : url[i]);
            if (c != scheme[i]) return false;
        }
        return true;
    };
    if (!starts("https://") && !starts("http://") && !starts("mailto:")) {
        return "only http, https and mailto links are opened";
    }
    return {};
}

UrlOpener::~UrlOpener() { Reap(); }

void UrlOpener::Open(std::string_view url) {
    Reap();
    const std::string refusal = UrlRefusal(url);
    if (!refusal.empty()) {
        engine::Debug::LogWarning("Not opening '" + std::string(url.substr(0, 200)) + "': " + refusal);
        return;
    }
    std::string program = "xdg-open";
    std::string link(url);
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not through errno, so strerror is given rc.
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        engine::Debug::LogWarning("Cannot open " + link + ": xdg-open did not start (" + std::strerror(rc) + ")");
        return;
    }
    children_.push_back(pid);
}

void UrlOpener::Reap() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // A child still running gives 0 and stays listed; ECHILD means there is nothing to wait
        // for, so that id is dropped too.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace platform::sdl
