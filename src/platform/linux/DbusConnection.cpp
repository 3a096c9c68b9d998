#include "platform/linux/DbusConnection.h"

#include <sdbus-c++/sdbus-c++.h>

namespace platform::linuxbackend {
namespace {
constexpr int kMostMessagesPerPoll = 64;  // a flood of signals is spread over frames
}

DbusConnection::DbusConnection(std::unique_ptr<sdbus::IConnection> connection) : connection_(std::move(connection)) {}

DbusConnection::~DbusConnection() = default;

std::unique_ptr<DbusConnection> DbusConnection::Open(const std::optional<std::string>& address, std::string& error) {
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
