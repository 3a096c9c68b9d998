/*
 * Reads one user file whole into a string, or gives one message saying why it could not. The path
 * itself is checked first, then stat, open and fstat can each refuse it, and only then are bytes
 * read, up to the cap. Every refusal goes through one lambda that fills error and returns false,
 * and the descriptor closes itself on each return.
 */
#include "platform/files/PosixUserFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::files {

namespace {

std::string Reason(int error) {
    switch (error) {
        case ENOENT: return "no such file";
        case EACCES: return "permission denied";
        default: return std::strerror(error);
    }
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool PosixUserFiles::Read(std::string_view path, std::string_view what, std::string& text, std::string& error,
                          std::size_t maxBytes) {
    auto fail = [&](std::string_view reason) {
        error = engine::UserFileError(what, path, reason);
        return false;
    };
    if (path.empty()) return fail("no such file");
    // The system would read the name only up to the NUL, which is some other file.
    if (path.find('\0') != std::string_view::npos) return fail("the path holds a NUL byte");
    const std::string name(path);
    // Whole MiB, rounded down: a cap of 4194304 bytes reads as 4 MiB.
    const std::string tooLarge = "larger than " + std::to_string(maxBytes >> 20) + " MiB";

    struct stat before {};
    if (::stat(name.c_str(), &before) != 0) return fail(Reason(errno));
    if (!S_ISREG(before.st_mode)) return fail("not a regular file");
    if (before.st_size > static_cast<off_t>(maxBytes)) return fail(tooLarge);

    Descriptor file;
    file.fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) return fail(Reason(errno));
    struct stat opened {};
    if (::fstat(file.fd, &opened) != 0) return fail(Reason(errno));
    if (!S_ISREG(opened.st_mode)) return fail("not a regular file");

    std::string content;
    content.reserve(static_cast<std::size_t>(std::min<off_t>(opened.st_size, static_cast<off_t>(maxBytes))));
    char chunk[64 * 1024];
    // The loop may pass the cap by up to one chunk. That overshoot tells a file that grew or
    // understated its size from one of exactly maxBytes, which is accepted.
    while (content.size() <= maxBytes) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("read error (" + std::string(std::strerror(errno)) + ")");
        }
        content.append(chunk, static_cast<std::size_t>(n));
    }
    if (content.size() > maxBytes) return fail(tooLarge);
    // Set only on success, so a failed read leaves the caller's text as it was.
    text = std::move(content);
    return true;
}

}  // namespace platform::files
