/*
 * Follows the screen orientation that the sensor proxy publishes on D-Bus, with method calls
 * answered by callbacks. The constructor subscribes to the bus's owner changes and the proxy's
 * property changes, then Claim() sends ClaimAccelerometer and, on its reply, GetAll. The first
 * value and later changes both pass through ReadOrientation() and Take(), which store the
 * orientation and set or clear the log's complaint. state_ decides whether that value is offered:
 * orientation() returns nothing unless it is Active. claim_ numbers the attempts, so that replies
 * to an abandoned one are ignored.
 */
#include "platform/linux/SensorProxyClient.h"

#include <map>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <vector>

#include "engine/TextLines.h"

namespace platform::linuxbackend {
namespace {
constexpr const char* kService = "net.hadess.SensorProxy";
constexpr const char* kPath = "/net/hadess/SensorProxy";
constexpr const char* kInterface = "net.hadess.SensorProxy";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// Five seconds for each call. The two calls run one after the other, so an attempt can stay in
// Claiming for about ten.
constexpr std::uint64_t kReplyMicroseconds = 5'000'000;
}  // namespace

// Unknown stands both for the proxy's "undefined" and for text not listed here; ReadOrientation()
// tells them apart for the log.
engine::ScreenOrientation SensorProxyClient::FromProxyText(std::string_view text) {
    if (text == "normal") return engine::ScreenOrientation::Portrait;
    if (text == "bottom-up") return engine::ScreenOrientation::PortraitUpsideDown;
    // Turned a quarter to the left, the right edge is up; to the right, the left edge.
    if (text == "right-up") return engine::ScreenOrientation::LandscapeLeft;
    if (text == "left-up") return engine::ScreenOrientation::LandscapeRight;
    return engine::ScreenOrientation::Unknown;
}

SensorProxyClient::SensorProxyClient(sdbus::IConnection& connection, RateLimitedLog& log) : log_(log) {
    try {
        bus_ = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        bus_->registerSignalHandler("org.freedesktop.DBus", "NameOwnerChanged", [this](sdbus::Signal& signal) {
            try {
                std::string name, oldOwner, newOwner;
                signal >> name >> oldOwner >> newOwner;
                // The signal reports every name on the bus, so the others are dropped here.
                if (name != kService) return;
                if (newOwner.empty()) {
                    // Makes replies still on their way stale. Without it, a late GetAll reply
                    // could set state_ back to Active after the proxy has gone.
                    ++claim_;
                    state_ = State::Absent;
                    log_.Problem(Reading::Orientation, "the sensor proxy left the bus; the orientation comes from the accelerometer");
                } else {
                    // A new owner knows nothing of a claim made with the previous one, so the
                    // whole sequence runs again.
                    Claim();
                }
            } catch (const std::exception&) {
                // Not the daemon's signal; nothing to go by.
            }
        });
        // Handlers are registered before this call, which puts the subscription into effect. Both
        // subscriptions are in place before the first Claim().
        bus_->finishRegistration();
        proxy_ = sdbus::createProxy(connection, kService, kPath);
        proxy_->registerSignalHandler(kProperties, "PropertiesChanged", [this](sdbus::Signal& signal) {
            try {
                std::string interface;
                std::map<std::string, sdbus::Variant> changed;
                std::vector<std::string> invalidated;
                signal >> interface >> changed >> invalidated;
                // Changes that arrive while claiming are dropped; the GetAll reply supplies the
                // starting value.
                if (interface != kInterface || state_ != State::Active) return;
                if (auto it = changed.find("AccelerometerOrientation"); it != changed.end()) TakeOrientation(it->second);
            } catch (const std::exception& e) {
                // The old orientation may no longer hold, so it is forgotten. state_ is left
                // alone, and the next well-formed change restores a value.
                orientation_ = engine::ScreenOrientation::Unknown;
                log_.Problem(Reading::Orientation, std::string("sensor proxy: a change of the wrong type: ") + e.what());
            }
        });
        proxy_->finishRegistration();
        Claim();
    } catch (const std::exception& e) {
        // A failure during setup ends here as Absent with a log line, so these exceptions do not
        // leave the constructor.
        state_ = State::Absent;
        log_.Problem(Reading::Orientation, std::string("sensor proxy: ") + e.what());
    }
}

// ClaimAccelerometer, then GetAll, each on the reply of the one before.
void SensorProxyClient::Claim() {
    // Each callback keeps this copy and compares it with the member. If attempt 1 is pending when
    // the proxy gets a new owner, claim_ becomes 2 and the reply to attempt 1 returns without
    // touching the state.
    const int claim = ++claim_;
    state_ = State::Claiming;
    try {
        auto call = proxy_->createMethodCall(kInterface, "ClaimAccelerometer");
        proxy_->callMethod(call, [this, claim](sdbus::MethodReply&, const sdbus::Error* error) {
            if (claim != claim_) return;
            if (error) {
                // A timeout or a refusal ends up here too. Nothing retries on a timer; the next
                // attempt comes when the name gets a new owner.
                state_ = State::Absent;
                log_.Problem(Reading::Orientation, "no sensor proxy (" + error->getName() + "); the orientation comes from the accelerometer");
                return;
            }
            auto getAll = proxy_->createMethodCall(kProperties, "GetAll");
            getAll << std::string(kInterface);
            proxy_->callMethod(getAll, [this, claim](sdbus::MethodReply& reply, const sdbus::Error* failure) {
                // Checked again because the owner can change between the two replies.
                if (claim != claim_) return;
                if (failure) {
                    state_ = State::Absent;
                    log_.Problem(Reading::Orientation, "sensor proxy: cannot read its properties (" + failure->getName() + ")");
                    return;
                }
                std::map<std::string, sdbus::Variant> properties;
                try {
                    reply >> properties;
                } catch (const std::exception& e) {
                    // The proxy did answer, so it counts as Active with an Unknown orientation,
                    // and a later change signal can still deliver a good value.
                    state_ = State::Active;
                    return Take(engine::ScreenOrientation::Unknown, std::string("sensor proxy: properties of the wrong type: ") + e.what());
                }
                const Answer answer = ReadProperties(properties);
                // Absent makes orientation() return nothing. Other problems in the answer go on to
                // Active, with the complaint logged by Take().
                if (!answer.hasAccelerometer) {
                    state_ = State::Absent;
                    log_.Problem(Reading::Orientation, answer.problem);
                    return;
                }
                state_ = State::Active;
                Take(answer.orientation, answer.problem);
            }, kReplyMicroseconds);
        }, kReplyMicroseconds);
    } catch (const std::exception& e) {
        state_ = State::Absent;
        log_.Problem(Reading::Orientation, std::string("sensor proxy: ") + e.what());
    }
}

SensorProxyClient::~SensorProxyClient() = default;

// Works on the decoded map alone, without bus or member state. A missing HasAccelerometer is
// tolerated and the orientation is read anyway; one of the wrong type or false ends the reading
// early.
SensorProxyClient::Answer SensorProxyClient::ReadProperties(const std::map<std::string, sdbus::Variant>& properties) {
    Answer answer;
    const auto has = properties.find("HasAccelerometer");
    if (has != properties.end()) {
        if (!has->second.containsValueOfType<bool>()) {
            answer.problem = "sensor proxy: HasAccelerometer is of type '" + std::string(has->second.peekValueType()) + "', not a boolean";
            return answer;
        }
        if (!has->second.get<bool>()) {
            answer.hasAccelerometer = false;
            answer.problem = "sensor proxy: no accelerometer; the orientation comes from the accelerometer";
            return answer;
        }
    }
    const auto it = properties.find("AccelerometerOrientation");
    if (it == properties.end()) {
        answer.problem = "sensor proxy: no AccelerometerOrientation property";
        return answer;
    }
    answer.orientation = ReadOrientation(it->second, answer.problem);
    return answer;
}

engine::ScreenOrientation SensorProxyClient::ReadOrientation(const sdbus::Variant& value, std::string& problem) {
    // Checked first because get() throws on a type mismatch, while this way the log line can name
    // the type received.
    if (!value.containsValueOfType<std::string>()) {
        problem = "sensor proxy: AccelerometerOrientation is of type '" + std::string(value.peekValueType()) + "', not a string";
        return engine::ScreenOrientation::Unknown;
    }
    const std::string text = value.get<std::string>();
    const engine::ScreenOrientation orientation = FromProxyText(text);
    // "undefined" is a valid answer meaning no orientation, so it leaves `problem` empty. Text
    // such as "sideways" gives the same Unknown but is quoted in the log.
    if (orientation == engine::ScreenOrientation::Unknown && text != "undefined") {
        problem = "sensor proxy: unknown orientation " + engine::Quoted(text);
    }
    return orientation;
}

void SensorProxyClient::TakeOrientation(const sdbus::Variant& value) {
    std::string problem;
    const engine::ScreenOrientation orientation = ReadOrientation(value, problem);
    Take(orientation, problem);
}

// An empty `problem` means the value was good, even if it is Unknown, and ends the standing
// complaint so that the next one can be logged.
void SensorProxyClient::Take(engine::ScreenOrientation orientation, const std::string& problem) {
    orientation_ = orientation;
    if (!problem.empty()) {
        log_.Problem(Reading::Orientation, problem);
    } else {
        log_.Fine(Reading::Orientation);
    }
}

// Nothing means the proxy cannot be asked, which includes the time spent claiming. Unknown means
// it is there but has no usable orientation. Callers need to keep the two apart.
std::optional<engine::ScreenOrientation> SensorProxyClient::orientation() const {
    if (state_ != State::Active) return std::nullopt;
    return orientation_;
}

}  // namespace platform::linuxbackend
