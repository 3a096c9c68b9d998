#include "platform/linux/DbusConnection.h"

#include <sdbus-c++/sdbus-c++.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::linuxbackend {
namespace {
constexpr int kMostMessagesPerPoll = 64;  // a flood of signals is spread over frames

// Whether a "unix:path=..." bus has a socket that takes connections. The library keeps the
// half-made connection when a custom address cannot be reached, so the usual failure (nothing
// listening there) is found here first; it also names the cause more plainly.
bool UnixPathReachable(const std::string& address, std::string& why) {
    constexpr std::string_view prefix = "unix:path=";
    if (!address.starts_with(prefix)) return true;  // other kinds are left to the library
    std::string path = address.substr(prefix.size());
    path = path.substr(0, path.find(','));
    sockaddr_un where{};
    if (path.empty() || path.size() >= sizeof where.sun_path) {
        why = "not a socket path";
        return false;
    }
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
    if (!ok) why = std::strerror(errno);
    ::close(fd);
    return ok;
}
}

DbusConnection::DbusConnection(std::unique_ptr<sdbus::IConnection> connection) : connection_(std::move(connection)) {}

DbusConnection::~DbusConnection() = default;

std::unique_ptr<DbusConnection> DbusConnection::Open(const std::optional<std::string>& address, std::string& error) {
    std::string why;
    if (address && !UnixPathReachable(*address, why)) {
        error = "cannot reach the bus at " + *address + ": " + why;
        return nullptr;
    }
    try {
        auto connection = address ? sdbus::createSessionBusConnectionWithAddress(*address) : sdbus::createSystemBusConnection();
        return std::unique_ptr<DbusConnection>(new DbusConnection(std::move(connection)));
    } catch (const std::exception& e) {
        error = std::string(address ? "cannot reach the bus at " + *address : std::string("cannot reach the system bus")) + ": " + e.what();
        return nullptr;
    }
}

bool DbusConnection::Poll(std::string& error) {
    if (failed_) return false;
    try {
        for (int i = 0; i < kMostMessagesPerPoll && connection_->processPendingRequest(); ++i) {
        }
    } catch (const std::exception& e) {
        // A handler's own faults are caught where they are; this is the connection itself.
        failed_ = true;
        error = std::string("the D-Bus connection failed: ") + e.what();
        return false;
    }
    return true;
}

}  // namespace platform::linuxbackend
