#pragma once
// The device's position from GeoClue2 (org.freedesktop.GeoClue2 on the bus): Manager.GetClient,
// the client's DesktopId and RequestedAccuracyLevel set, Start, then every LocationUpdated's
// Location object read (Latitude, Longitude, Altitude). Every call is asynchronous.
//
// Stopped -> Start() -> Initializing -> (first fix) Running. No GeoClue on the bus, access
// denied, a reply of the wrong type, or GeoClue leaving the bus -> Failed with one log line; the
// link then sends its defaults, and its next location request starts over.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Sensors.h"
#include "platform/linux/RateLimitedLog.h"

namespace sdbus {
class IConnection;
class IProxy;
class MethodReply;
class Error;
class Variant;
}  // namespace sdbus

namespace platform::linuxbackend {

class GeoClueClient {
public:
    static constexpr unsigned kAccuracyExact = 8;  // GeoClue's GCLUE_ACCURACY_LEVEL_EXACT

    GeoClueClient(sdbus::IConnection& connection, std::string desktopId, RateLimitedLog& log);
    ~GeoClueClient();
    GeoClueClient(const GeoClueClient&) = delete;
    GeoClueClient& operator=(const GeoClueClient&) = delete;

    void Start();  // from Stopped or Failed; a starting or running service is left alone
    void Stop();
    engine::LocationServiceStatus status() const { return status_; }
    engine::LocationFix fix() const { return fix_; }

    // A Location object's properties (Latitude, Longitude, Altitude), read off the decoded
    // message without the bus (the fuzzer feeds them so): the fix, or nothing with the problem.
    static std::optional<engine::LocationFix> LocationOf(const std::map<std::string, sdbus::Variant>& properties,
                                                         std::string& problem);

private:
    void Fail(const std::string& message);
    void UseClient(const std::string& path);
    void SetProperty(const char* name, bool isAccuracy, int generation);
    void ReadLocation(const std::string& path, int generation);

    sdbus::IConnection& connection_;
    std::string desktopId_;
    RateLimitedLog& log_;
    std::unique_ptr<sdbus::IProxy> bus_;       // the bus itself, for NameOwnerChanged
    std::unique_ptr<sdbus::IProxy> manager_;
    std::unique_ptr<sdbus::IProxy> client_;
    std::string clientPath_;
    // LocationUpdated of any client, matched once at start (adding a match waits for the bus),
    // so that no frame waits when the client's path becomes known.
    std::unique_ptr<void, std::function<void(void*)>> locationUpdated_;
    std::unique_ptr<sdbus::IProxy> location_;  // the Location object being read
    int generation_ = 0;                       // replies of an earlier Start are ignored
    engine::LocationServiceStatus status_ = engine::LocationServiceStatus::Stopped;
    engine::LocationFix fix_{};
};

}  // namespace platform::linuxbackend
