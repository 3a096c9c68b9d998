#pragma once
// Where virtual dongles live: one Unix-domain socket per dongle in a directory that only its
// user can enter. Both ends of the loopback link (the face's radio and zelto-dongle-sim) find
// it the same way:
//
//   $ZELTO_DONGLE_DIR                  when set (tests, a second set of dongles)
//   $XDG_RUNTIME_DIR/zelto-dongles     on a desktop session
//   /tmp/zelto-dongles-<uid>           otherwise
//
// The directory is made with mode 0700 when missing. An existing one must be a real directory
// (not a link) owned by the user; one that others may enter is closed down to 0700 if it is the
// user's own, and refused otherwise. Sockets are made with mode 0600, and each end checks that
// the process at the other end runs as the same user.

#include <optional>
#include <string>
#include <string_view>

namespace platform::radio::loopback {

struct DirectoryResult {
    std::optional<std::string> path;  // set when the directory is usable
    std::string error;                // one line otherwise
};

// explicitPath: a directory chosen on a command line; empty to look as above.
DirectoryResult OpenDongleDirectory(std::string_view explicitPath = {});

// Makes or checks one directory as described above.
DirectoryResult PrepareDirectory(const std::string& path);

// A dongle's address is six two-digit hex bytes joined by ':'.
bool ValidAddress(std::string_view address);
// The socket of the dongle with that address: "<dir>/<AA-BB-CC-DD-EE-FF>.sock".
std::string SocketPathFor(std::string_view directory, std::string_view address);
inline constexpr std::string_view kSocketSuffix = ".sock";

// A stable address for a dongle name: the same name always gives the same address, as a real
// dongle keeps its own. A random static address (top two bits set).
std::string AddressForName(std::string_view name);

// Sockets, all non-blocking and closed on exec. -1 with error set on failure.
int ListenAt(const std::string& path, std::string& error);  // replaces a stale socket file
int ConnectTo(const std::string& path, std::string& error);
int AcceptFrom(int listener);                                // -1 when nobody is waiting
bool PeerIsSameUser(int fd, std::string& error);
bool PathFits(const std::string& path);                      // fits a socket address

}  // namespace platform::radio::loopback
