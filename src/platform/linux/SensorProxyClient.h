#pragma once
// The screen orientation from iio-sensor-proxy (net.hadess.SensorProxy on the bus): the
// accelerometer is claimed, the AccelerometerOrientation property read and then followed
// through PropertiesChanged. Every call is asynchronous; replies arrive through the connection's
// Poll(). Without the service, or when it has no accelerometer, orientation() is empty and the
// caller works the orientation out itself. A proxy that leaves the bus is absent from then on
// (its last orientation is not kept); one that comes back is claimed again.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Sensors.h"
#include "platform/linux/RateLimitedLog.h"

namespace sdbus {
class IConnection;
class IProxy;
class Variant;
}  // namespace sdbus

namespace platform::linuxbackend {

class SensorProxyClient {
public:
    SensorProxyClient(sdbus::IConnection& connection, RateLimitedLog& log);
    ~SensorProxyClient();
    SensorProxyClient(const SensorProxyClient&) = delete;
    SensorProxyClient& operator=(const SensorProxyClient&) = delete;

    // The proxy's orientation once it has answered; Unknown for "undefined" or a reply of the
    // wrong type; nothing while it has not answered or is not there.
    std::optional<engine::ScreenOrientation> orientation() const;
    bool absent() const { return state_ == State::Absent; }

    // "normal", "bottom-up", "left-up", "right-up" onto the engine's codes; anything else Unknown.
    static engine::ScreenOrientation FromProxyText(std::string_view text);

    // What the proxy's answers say, read off the decoded messages without the bus (the fuzzer
    // feeds them so): GetAll's properties, and the AccelerometerOrientation of a change. The
    // problem, for the log, is empty when there is none.
    struct Answer {
        bool hasAccelerometer = true;
        engine::ScreenOrientation orientation = engine::ScreenOrientation::Unknown;
        std::string problem;
    };
    static Answer ReadProperties(const std::map<std::string, sdbus::Variant>& properties);
    static engine::ScreenOrientation ReadOrientation(const sdbus::Variant& value, std::string& problem);

private:
    enum class State { Claiming, Active, Absent };
    void Claim();
    void TakeOrientation(const sdbus::Variant& value);
    void Take(engine::ScreenOrientation orientation, const std::string& problem);

    RateLimitedLog& log_;
    std::unique_ptr<sdbus::IProxy> bus_;    // the bus itself, for NameOwnerChanged
    std::unique_ptr<sdbus::IProxy> proxy_;
    int claim_ = 0;                         // replies to an earlier claim are ignored
    State state_ = State::Claiming;
    engine::ScreenOrientation orientation_ = engine::ScreenOrientation::Unknown;
};

}  // namespace platform::linuxbackend
