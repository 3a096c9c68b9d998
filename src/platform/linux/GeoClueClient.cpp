/*
 * Gets position fixes from the GeoClue2 daemon over D-Bus by asynchronous calls, so results arrive
 * in callbacks while the connection's messages are processed. Start asks the manager for a client,
 * sets two properties on it and starts it, each step sent from the reply to the one before. A
 * LocationUpdated signal then names a Location object, whose properties are read, checked and
 * stored as the current fix. The callbacks share a status and a generation number; Start, Stop and
 * the daemon's exit raise the number, and replies carrying an older one are dropped.
 */
#include "platform/linux/GeoClueClient.h"

#include <cmath>
#include <map>
#include <sdbus-c++/sdbus-c++.h>

namespace platform::linuxbackend {
namespace {
constexpr const char* kService = "org.freedesktop.GeoClue2";
constexpr const char* kManagerPath = "/org/freedesktop/GeoClue2/Manager";
constexpr const char* kManager = "org.freedesktop.GeoClue2.Manager";
constexpr const char* kClient = "org.freedesktop.GeoClue2.Client";
constexpr const char* kLocation = "org.freedesktop.GeoClue2.Location";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// GeoClue may ask an agent whether the app may know where it is: give the user time to answer.
constexpr std::uint64_t kReplyMicroseconds = 30'000'000;
constexpr float kNoAltitude = -11000;  // the link's bottom code, as without a fix
}  // namespace

// Both subscriptions are made here, before a Start can send anything, so no early signal is
// missed. The proxies and callbacks keep using the connection, which must outlive this object. A
// failure is logged and leaves the status as it was.
GeoClueClient::GeoClueClient(sdbus::IConnection& connection, std::string desktopId, RateLimitedLog& log)
    : connection_(connection), desktopId_(std::move(desktopId)), log_(log) {
    try {
        bus_ = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        bus_->registerSignalHandler("org.freedesktop.DBus", "NameOwnerChanged", [this](sdbus::Signal& signal) {
            try {
                std::string name, oldOwner, newOwner;
                signal >> name >> oldOwner >> newOwner;
                // The bus reports owner changes for every name. An empty new owner means the name
                // was given up; GeoClue2 appearing, with a new owner such as ":1.42", is ignored.
                if (name != kService || !newOwner.empty()) return;
                // Its client and fix went with it.
                ++generation_;
                fix_ = {};
                client_.reset();
                clientPath_.clear();
                // A service already stopped or failed keeps that status when the daemon exits;
                // only a start in progress or a running one turns into a failure.
                if (status_ == engine::LocationServiceStatus::Initializing || status_ == engine::LocationServiceStatus::Running) {
                    Fail("GeoClue2 left the bus; no location");
                }
            } catch (const std::exception&) {
                // Not the daemon's signal; nothing to go by.
            }
        });
        // The handler registered above becomes active only with this call.
        bus_->finishRegistration();
        locationUpdated_ = connection.addMatch(
            std::string("type='signal',sender='") + kService + "',interface='" + kClient + "',member='LocationUpdated'",
            [this](sdbus::Message& signal) {
                // The match names no object path, since the client's path is unknown until
                // GetClient answers. Signals for other clients therefore arrive here too and are
                // filtered out by path.
                if (clientPath_.empty() || signal.getPath() != clientPath_) return;
                if (status_ != engine::LocationServiceStatus::Initializing && status_ != engine::LocationServiceStatus::Running) return;
                try {
                    sdbus::ObjectPath oldPath, newPath;
                    // The old path comes first in the message and has to be read to reach the new
                    // one.
                    signal >> oldPath >> newPath;
                    ReadLocation(newPath, generation_);
                } catch (const std::exception& e) {
                    Fail(std::string("GeoClue2: LocationUpdated of the wrong type: ") + e.what());
                }
            });
    } catch (const std::exception& e) {
        log_.Problem(Reading::Location, std::string("GeoClue2: ") + e.what());
    }
}

GeoClueClient::~GeoClueClient() = default;

// Leaves the generation alone, so replies still under way pass the generation check; ReadLocation
// tests the status as well for that reason. Start accepts a Failed status, so a new attempt is
// possible.
void GeoClueClient::Fail(const std::string& message) {
    status_ = engine::LocationServiceStatus::Failed;
    log_.Problem(Reading::Location, message);
}

void GeoClueClient::Start() {
    if (status_ == engine::LocationServiceStatus::Initializing || status_ == engine::LocationServiceStatus::Running) return;
    status_ = engine::LocationServiceStatus::Initializing;
    // Each callback keeps its own copy. If this start is generation 5 and Stop makes it 6, the
    // late reply still holds 5 and does nothing, even when another Start has since made it 7.
    const int generation = ++generation_;
    try {
        if (!manager_) manager_ = sdbus::createProxy(connection_, kService, kManagerPath);
        auto call = manager_->createMethodCall(kManager, "GetClient");
        manager_->callMethod(call, [this, generation](sdbus::MethodReply& reply, const sdbus::Error* error) {
            if (generation != generation_) return;
            if (error) {
                Fail("no location service (GeoClue2: " + error->getName() + " " + error->getMessage() + ")");
                return;
            }
            try {
                sdbus::ObjectPath path;
                reply >> path;
                UseClient(path);
                // UseClient must come first: SetProperty calls through client_, and
                // LocationUpdated is recognised by clientPath_.
                SetProperty("DesktopId", false, generation);
            } catch (const std::exception& e) {
                Fail(std::string("GeoClue2: GetClient answered with the wrong type: ") + e.what());
            }
        }, kReplyMicroseconds);
    } catch (const std::exception& e) {
        Fail(std::string("GeoClue2: ") + e.what());
    }
}

void GeoClueClient::UseClient(const std::string& path) {
    // A later Start that is given the same path keeps the existing proxy.
    if (client_ && path == clientPath_) return;
    // Replaced from the manager's reply, never from one of its own handlers. Its signal is
    // matched already: making the proxy asks nothing of the bus.
    client_ = sdbus::createProxy(connection_, kService, path);
    clientPath_ = path;
}

// DesktopId, then RequestedAccuracyLevel, then Start: one after the other, each on the reply
// of the one before.
void GeoClueClient::SetProperty(const char* name, bool isAccuracy, int generation) {
    auto call = client_->createMethodCall(kProperties, "Set");
    call << std::string(kClient) << std::string(name);
    // The variant carries its D-Bus type along: an unsigned 32-bit integer for the accuracy level,
    // a string for the desktop id.
    if (isAccuracy) {
        call << sdbus::Variant(static_cast<std::uint32_t>(kAccuracyExact));
    } else {
        call << sdbus::Variant(desktopId_);
    }
    client_->callMethod(call, [this, isAccuracy, generation, name = std::string(name)](sdbus::MethodReply&, const sdbus::Error* error) {
        // Must precede any use of client_: when the daemon leaves the bus, client_ is reset and
        // the generation raised together.
        if (generation != generation_) return;
        if (error) {
            Fail("GeoClue2: cannot set " + name + " (" + error->getName() + " " + error->getMessage() + ")");
            return;
        }
        try {
            if (!isAccuracy) {
                SetProperty("RequestedAccuracyLevel", true, generation);
                return;
            }
            auto start = client_->createMethodCall(kClient, "Start");
            client_->callMethod(start, [this, generation](sdbus::MethodReply&, const sdbus::Error* failure) {
                if (generation != generation_) return;
                if (failure) Fail("location not allowed or not available (GeoClue2: " + failure->getName() + " " + failure->getMessage() + ")");
                // Running comes with the first fix (LocationUpdated), which may come before this reply.
            }, kReplyMicroseconds);
        } catch (const std::exception& e) {
            Fail(std::string("GeoClue2: ") + e.what());
        }
    }, kReplyMicroseconds);
}

void GeoClueClient::ReadLocation(const std::string& path, int generation) {
    // The previous Location object's proxy may still be waiting for its reply: that reply is
    // dropped with it, and this one is the newer fix anyway.
    location_ = sdbus::createProxy(connection_, kService, path);
    auto call = location_->createMethodCall(kProperties, "GetAll");
    call << std::string(kLocation);
    location_->callMethod(call, [this, generation](sdbus::MethodReply& reply, const sdbus::Error* error) {
        if (generation != generation_) return;
        // Without this, a fix arriving after a failure in the same generation would turn Failed
        // back into Running.
        if (status_ != engine::LocationServiceStatus::Initializing && status_ != engine::LocationServiceStatus::Running) return;
        if (error) {
            Fail("GeoClue2: cannot read the location (" + error->getName() + ")");
            return;
        }
        std::map<std::string, sdbus::Variant> properties;
        try {
            reply >> properties;
        } catch (const std::exception& e) {
            return Fail(std::string("GeoClue2: a location of the wrong type: ") + e.what());
        }
        std::string problem;
        const std::optional<engine::LocationFix> fix = LocationOf(properties, problem);
        if (!fix) return Fail(problem);
        fix_ = *fix;
        status_ = engine::LocationServiceStatus::Running;
        log_.Fine(Reading::Location);
    }, kReplyMicroseconds);
}

std::optional<engine::LocationFix> GeoClueClient::LocationOf(const std::map<std::string, sdbus::Variant>& properties,
                                                             std::string& problem) {
    // The altitude starts far below the floor, so a missing one is treated like an unknown one:
    // -1e300 is under -11000 and becomes kNoAltitude. Latitude and longitude are required.
    double latitude = 0, longitude = 0, altitude = -1e300;
    const std::pair<const char*, double*> wanted[] = {{"Latitude", &latitude}, {"Longitude", &longitude}, {"Altitude", &altitude}};
    for (const auto& [key, value] : wanted) {
        const auto it = properties.find(key);
        if (it == properties.end()) {
            if (value == &altitude) continue;
            problem = std::string("GeoClue2: a location of the wrong type: no ") + key;
            return std::nullopt;
        }
        // Checked before get, so that a wrong type is reported with the key and the type found
        // instead of throwing.
        if (!it->second.containsValueOfType<double>()) {
            problem = std::string("GeoClue2: a location of the wrong type: ") + key + " is '" + it->second.peekValueType() + "'";
            return std::nullopt;
        }
        *value = it->second.get<double>();
    }
    // Written as negated ranges so that NaN, which fails every comparison, is rejected too. A
    // latitude of 90 passes, 90.5 does not.
    if (!(latitude >= -90 && latitude <= 90) || !(longitude >= -180 && longitude <= 180)) {
        problem = "GeoClue2: a location out of range";
        return std::nullopt;
    }
    // GeoClue gives -DBL_MAX for an unknown altitude; no place is lower than the link's floor.
    if (!std::isfinite(altitude) || altitude < kNoAltitude || altitude > 1e7) altitude = kNoAltitude;
    // Float steps near latitude 52 are about 0.000004 degrees, roughly 0.4 m on the ground.
    return engine::LocationFix{static_cast<float>(latitude), static_cast<float>(longitude), static_cast<float>(altitude)};
}

// Takes effect locally at once, whatever the daemon answers: raising the generation first cuts off
// a start still in progress.
void GeoClueClient::Stop() {
    ++generation_;
    status_ = engine::LocationServiceStatus::Stopped;
    fix_ = {};
    // With GetClient still unanswered there is nothing to stop, and its reply will be dropped as
    // outdated.
    if (!client_) return;
    try {
        auto call = client_->createMethodCall(kClient, "Stop");
        // The reply is ignored. The proxy is kept, so the call stays pending and a later Start can
        // reuse it.
        client_->callMethod(call, [](sdbus::MethodReply&, const sdbus::Error*) {}, kReplyMicroseconds);
    } catch (const std::exception& e) {
        log_.Problem(Reading::Location, std::string("GeoClue2: cannot stop: ") + e.what());
    }
}

}  // namespace platform::linuxbackend
