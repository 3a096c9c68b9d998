#pragma once
// One D-Bus connection for the Linux backends, driven from the main thread: Poll() between
// frames handles whatever has arrived (replies, signals) and never waits. No thread of its own.
// A private bus (tests, --bus ADDRESS) or the system bus.

#include <memory>
#include <optional>
#include <string>

namespace sdbus {
class IConnection;
}

namespace platform::linuxbackend {

class DbusConnection {
public:
    // Nothing, with `error` set, when the bus cannot be reached.
    static std::unique_ptr<DbusConnection> Open(const std::optional<std::string>& address, std::string& error);
    ~DbusConnection();
    DbusConnection(const DbusConnection&) = delete;
    DbusConnection& operator=(const DbusConnection&) = delete;

    sdbus::IConnection& connection() { return *connection_; }
    // Handles what has arrived, a bounded number of messages per call; false once the connection
    // has failed (the error is in `error`).
    bool Poll(std::string& error);

private:
    explicit DbusConnection(std::unique_ptr<sdbus::IConnection> connection);
    std::unique_ptr<sdbus::IConnection> connection_;
    bool failed_ = false;
};

}  // namespace platform::linuxbackend
