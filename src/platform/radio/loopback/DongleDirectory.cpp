/*
 * Settles on one private directory for dongle sockets, turns names into addresses and addresses
 * into socket paths, and opens the Unix-domain sockets at those paths. OpenDongleDirectory chooses
 * a candidate and leaves creating and checking it to PrepareDirectory, which fills in a path only
 * after its last check passes. A listener goes through ListenAt and then AcceptFrom, the other end
 * through ConnectTo, and either can ask PeerIsSameUser about the connected descriptor. Descriptors
 * returned belong to the caller; failures come back as -1, false or an error text.
 */
#include "platform/radio/loopback/DongleDirectory.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::radio::loopback {
namespace {

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Refuses a path that would fill sun_path completely, so the zeroes from memset always leave a
// terminator after the copied bytes. With Linux's 108-byte sun_path, 107 characters fit and 108 do
// not.
bool FillAddress(const std::string& path, sockaddr_un& a) {
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.data(), path.size());
    return true;
}

int NewSocket(std::string& error) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) error = Errno("socket");
    return fd;
}

}  // namespace

// Creates only the last path component, so a missing parent is an error. EEXIST is let through
// because the checks below judge whatever is already there.
DirectoryResult PrepareDirectory(const std::string& path) {
    DirectoryResult r;
    if (path.empty() || path.front() != '/') {
        r.error = "dongle directory '" + path + "' is not an absolute path";
        return r;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        r.error = "cannot make dongle directory '" + path + "': " + std::strerror(errno);
        return r;
    }
    struct stat st {};
    // lstat does not follow a link in the last component, so a link to a directory fails the
    // S_ISDIR test instead of passing as its target.
    if (::lstat(path.c_str(), &st) != 0) {
        r.error = "cannot look at dongle directory '" + path + "': " + std::strerror(errno);
        return r;
    }
    if (!S_ISDIR(st.st_mode)) {
        r.error = "dongle directory '" + path + "' is not a directory (a link or a file is not accepted)";
        return r;
    }
    if (st.st_uid != ::geteuid()) {
        r.error = "dongle directory '" + path + "' belongs to another user";
        return r;
    }
    // Mode 0750 & 077 gives 050, so chmod runs; 0700 gives 0 and is left alone.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        r.error = "dongle directory '" + path + "' is open to others and cannot be closed: " + std::strerror(errno);
        return r;
    }
    r.path = path;
    return r;
}

DirectoryResult OpenDongleDirectory(std::string_view explicitPath) {
    if (!explicitPath.empty()) return PrepareDirectory(std::string(explicitPath));
    // An empty variable counts as unset. A relative one is still passed on and ends in an error,
    // not in the next choice.
    if (const char* dir = std::getenv("ZELTO_DONGLE_DIR"); dir && *dir) return PrepareDirectory(dir);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        struct stat st {};
        // Only a runtime directory that is really the user's own is trusted to hold ours.
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0) {
            return PrepareDirectory(std::string(runtime) + "/zelto-dongles");
        }
    }
    return PrepareDirectory("/tmp/zelto-dongles-" + std::to_string(::geteuid()));
}

bool ValidAddress(std::string_view a) {
    if (a.size() != 17) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i];
        // Indexes 2, 5, 8, 11 and 14 must be colons; the other twelve must be hex digits of either
        // case.
        if (i % 3 == 2) {
            if (c != ':') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Does not check the address; callers run ValidAddress first where it comes from outside.
std::string SocketPathFor(std::string_view directory, std::string_view address) {
    std::string file(address);
    for (char& c : file) {
        if (c == ':') c = '-';
    }
    return std::string(directory) + "/" + file + std::string(kSocketSuffix);
}

std::string AddressForName(std::string_view name) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Takes the low 48 bits of the hash, lowest byte first. A first byte of 0x05 becomes 0xC5 and
    // is written "C5".
    for (int i = 0; i < 6; ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(h >> (8 * i));
        if (i == 0) b |= 0xC0;
        if (i > 0) out += ':';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool PathFits(const std::string& path) { return path.size() < sizeof(sockaddr_un{}.sun_path); }

int ListenAt(const std::string& path, std::string& error) {
    sockaddr_un a;
    if (!FillAddress(path, a)) {
        error = "socket path '" + path + "' is too long";
        return -1;
    }
    // A socket file nobody answers on is left over from a dongle that died: take its place.
    // One that answers is a dongle with the same address that is still running.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = "'" + path + "' exists and is not a socket";
            return -1;
        }
        std::string ignored;
        // Left blocking, unlike NewSocket's: with a full queue a non-blocking connect would fail
        // with EAGAIN and a live dongle would look dead.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe >= 0) {
            const bool alive = ::connect(probe, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
            ::close(probe);
            if (alive) {
                error = "a program that is still running already answers at '" + path + "'";
                return -1;
            }
        }
        ::unlink(path.c_str());
    }
    const int fd = NewSocket(error);
    if (fd < 0) return -1;
    // The mask belongs to the whole process, so it is put back straight after bind, before the
    // result is examined.
    const mode_t old = ::umask(0177);  // the socket file is made 0600
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::umask(old);
    if (bound != 0) {
        error = Errno(("bind " + path).c_str());
        ::close(fd);
        return -1;
    }
    // From here the socket file is this call's own, so a failure removes it as well as closing the
    // descriptor.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        error = Errno(("listen " + path).c_str());
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

int ConnectTo(const std::string& path, std::string& error) {
    sockaddr_un a;
    if (!FillAddress(path, a)) {
        error = "socket path '" + path + "' is too long";
        return -1;
    }
    const int fd = NewSocket(error);
    if (fd < 0) return -1;
    // A Unix-domain connect finishes at once or fails at once (EAGAIN: the dongle's queue is full).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        // The message is built before close, which may change errno.
        error = Errno(("connect " + path).c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

// On Linux an accepted socket does not inherit the listener's non-blocking flag, so both flags are
// asked for again.
int AcceptFrom(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }

bool PeerIsSameUser(int fd, std::string& error) {
    ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
        error = Errno("cannot tell who is at the other end");
        return false;
    }
    if (cred.uid != ::geteuid()) {
        error = "the other end runs as user " + std::to_string(cred.uid) + ", not as this user";
        return false;
    }
    return true;
}

}  // namespace platform::radio::loopback
