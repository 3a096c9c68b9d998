// zelto-fake-sensors: serves stand-ins of iio-sensor-proxy (net.hadess.SensorProxy) and GeoClue2
// (org.freedesktop.GeoClue2) on a bus, written from their published D-Bus interfaces, with
// readings given on the command line. For tests on a private dbus-daemon; never on a real bus.
//
//   zelto-fake-sensors --bus ADDRESS [options]      prints "ready" once both names are taken
//
// It runs until it is terminated (or for --seconds).

#include <poll.h>
#include <csignal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <string_view>
#include <vector>

#include "ToolArguments.h"

namespace {

// Printed to stderr with each refused command line. The defaults named here repeat the
// initialisers in Options.
const char* kUsage = R"(usage: zelto-fake-sensors --bus ADDRESS [options]

  --bus ADDRESS            the bus to serve on (a private dbus-daemon's address); required
  --orientation TEXT       AccelerometerOrientation (default normal)
  --orientation-then SECONDS TEXT
                           change it this long after the accelerometer is first claimed
  --orientation-wrong-type serve AccelerometerOrientation as a number
  --no-accelerometer       HasAccelerometer is false
  --no-proxy               do not serve net.hadess.SensorProxy
  --latitude DEG --longitude DEG --altitude M
                           the fix GeoClue2 reports (default 47.5, 8.25, 420)
  --location denied|wrong-type|none
                           Start is refused (AccessDenied), or the fix's Latitude is a string,
                           or GeoClue2 is not served at all
  --seconds S              stop after this long (default: run until terminated)
)";

// A type that a signal handler may write. The main loop tests it each round, and its poll lasts 20
// ms at most.
volatile sig_atomic_t stopRequested = 0;
extern "C" void OnSignal(int) { stopRequested = 1; }

// Filled once by Parse and not changed afterwards. SensorProxy and GeoClue keep references to it,
// so it has to outlive both. thenAfter and thenOrientation are set together.
struct Options {
    std::string bus;
    std::string orientation = "normal";
    std::optional<double> thenAfter;
    std::string thenOrientation;
    bool orientationWrongType = false, noAccelerometer = false, noProxy = false;
    double latitude = 47.5, longitude = 8.25, altitude = 420;
    std::string location = "ok";
    std::optional<double> seconds;
};

// The whole text must be a number: "12x" and an empty text are refused. strtod also takes "inf",
// "nan" and hexadecimal, so a caller that needs a range must test it itself. out is overwritten
// even when the result is false.
bool Number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && end != text && *end == '\0';
}

bool Number(const std::string& text, double& out) { return Number(text.c_str(), out); }

// The number is how many values follow the option; Apply relies on it when it reads values[1] of
// --orientation-then.
const toolcli::Option kOptions[] = {
    {"--bus", 1},       {"--orientation", 1}, {"--orientation-then", 2}, {"--orientation-wrong-type", 0},
    {"--no-accelerometer", 0}, {"--no-proxy", 0}, {"--latitude", 1}, {"--longitude", 1},
    {"--altitude", 1},  {"--location", 1},    {"--seconds", 1},
};

// The option's values into o; false when one is not what it takes.
bool Apply(const toolcli::Given& g, Options& o) {
    const std::string_view a = g.name;
    // Flags have no values, so v stays empty for them and their branches do not read it.
    const std::string v = g.values.empty() ? std::string() : g.values[0];
    double d = 0;
    if (a == "--bus") {
        o.bus = v;
    } else if (a == "--orientation") {
        o.orientation = v;
    } else if (a == "--orientation-then") {
        // The delay has no lower bound: with zero or less the orientation changes at the first
        // Tick after the claim. The new text is served as given, known orientation or not.
        if (!Number(v, d)) return false;
        o.thenAfter = d;
        o.thenOrientation = g.values[1];
    } else if (a == "--orientation-wrong-type") {
        o.orientationWrongType = true;
    } else if (a == "--no-accelerometer") {
        o.noAccelerometer = true;
    } else if (a == "--no-proxy") {
        o.noProxy = true;
    } else if (a == "--latitude" || a == "--longitude" || a == "--altitude") {
        // One check for the three, then the conditional below picks the field to assign. Degrees
        // are not checked against a range, so a test can serve an impossible position.
        if (!Number(v, d)) return false;
        (a == "--latitude" ? o.latitude : a == "--longitude" ? o.longitude : o.altitude) = d;
    } else if (a == "--location") {
        // "ok" is only the built-in default and is refused on the command line.
        if (v != "denied" && v != "wrong-type" && v != "none") return false;
        o.location = v;
    } else if (a == "--seconds") {
        // Written as !(d > 0) because NaN must be refused too, and d <= 0 would be false for it.
        if (!Number(v, d) || !(d > 0)) return false;
        o.seconds = d;
    }
    return true;
}

// Prints the reason and the usage itself, so the caller only has to exit. When an option is
// repeated, the last value wins.
bool Parse(int argc, char** argv, Options& o) {
    const std::vector<std::string_view> args = toolcli::ArgumentList(argc, argv);
    const toolcli::Arguments read = toolcli::Read(kOptions, args);
    // Holds the first bad argument, from the reader or from Apply. If the reader found one, the
    // loop stops before applying anything.
    std::string bad = read.faulty;
    for (const toolcli::Given& g : read.given) {
        if (!bad.empty()) break;
        if (!Apply(g, o)) bad = g.name;
    }
    if (!bad.empty()) {
        std::fprintf(stderr, "zelto-fake-sensors: bad argument '%s'\n%s", bad.c_str(), kUsage);
        return false;
    }
    // Reached both when --bus is absent and when its value is empty.
    if (o.bus.empty()) {
        std::fprintf(stderr, "zelto-fake-sensors: --bus ADDRESS is required\n%s", kUsage);
        return false;
    }
    return true;
}

constexpr const char* kProxyInterface = "net.hadess.SensorProxy";
constexpr const char* kManager = "org.freedesktop.GeoClue2.Manager";
constexpr const char* kClient = "org.freedesktop.GeoClue2.Client";
constexpr const char* kLocation = "org.freedesktop.GeoClue2.Location";
// Fixed paths: there is one client object and one location object, shared by all callers.
constexpr const char* kClientPath = "/org/freedesktop/GeoClue2/Client/1";
constexpr const char* kLocationPath = "/org/freedesktop/GeoClue2/Location/1";

// Serves the accelerometer properties through getters that read the current fields, while Tick
// makes the one timed change. The callbacks capture this, so the instance must not move; main
// holds it by unique_ptr and destroys it before the connection.
class SensorProxy {
public:
    SensorProxy(sdbus::IConnection& connection, const Options& o) : o_(o), orientation_(o.orientation) {
        object_ = sdbus::createObject(connection, "/net/hadess/SensorProxy");
        object_->registerMethod("ClaimAccelerometer").onInterface(kProxyInterface).implementedAs([this] {
            std::printf("ClaimAccelerometer\n");
            std::fflush(stdout);
            // Only the first claim starts the clock for --orientation-then; claiming again, or
            // releasing in between, does not restart it.
            if (!claimedAt_) claimedAt_ = std::chrono::steady_clock::now();
        });
        // Accepted and ignored, so that a client which calls them gets a reply and not an
        // unknown-method error.
        for (const char* m : {"ReleaseAccelerometer", "ClaimLight", "ReleaseLight", "ClaimProximity", "ReleaseProximity"}) {
            object_->registerMethod(m).onInterface(kProxyInterface).implementedAs([] {});
        }
        // --no-accelerometer changes this property alone: a claim still succeeds and the
        // orientation is still served.
        object_->registerProperty("HasAccelerometer").onInterface(kProxyInterface).withGetter([this] { return !o_.noAccelerometer; });
        // An int32 where clients expect a string. Tick still announces its change in this mode,
        // but the value read stays 42.
        if (o.orientationWrongType) {
            object_->registerProperty("AccelerometerOrientation").onInterface(kProxyInterface).withGetter([] { return std::int32_t{42}; });
        } else {
            object_->registerProperty("AccelerometerOrientation").onInterface(kProxyInterface).withGetter([this] { return orientation_; });
        }
        object_->registerProperty("HasAmbientLight").onInterface(kProxyInterface).withGetter([] { return false; });
        object_->registerProperty("LightLevelUnit").onInterface(kProxyInterface).withGetter([] { return std::string("lux"); });
        object_->registerProperty("LightLevel").onInterface(kProxyInterface).withGetter([] { return 0.0; });
        object_->registerProperty("HasProximity").onInterface(kProxyInterface).withGetter([] { return false; });
        object_->registerProperty("ProximityNear").onInterface(kProxyInterface).withGetter([] { return false; });
        // The object appears on the bus only with this call, so everything has to be registered
        // before it.
        object_->finishRegistration();
    }

    // Called once per round of the main loop; does nothing until the accelerometer has been
    // claimed and the delay has passed, then changes the orientation once.
    void Tick() {
        if (!o_.thenAfter || changed_ || !claimedAt_) return;
        if (std::chrono::steady_clock::now() - *claimedAt_ < std::chrono::duration<double>(*o_.thenAfter)) return;
        changed_ = true;
        // Set before the signal, because the signal carries what the getter returns at that
        // moment.
        orientation_ = o_.thenOrientation;
        object_->emitPropertiesChangedSignal(kProxyInterface, {"AccelerometerOrientation"});
        std::printf("orientation %s\n", orientation_.c_str());
        std::fflush(stdout);
    }

private:
    const Options& o_;
    // A copy of its own, as it changes while the options stay as given.
    std::string orientation_;
    std::optional<std::chrono::steady_clock::time_point> claimedAt_;
    bool changed_ = false;
    std::unique_ptr<sdbus::IObject> object_;
};

// A caller gets the client path from the manager, sets DesktopId on that client and calls Start,
// which publishes the location object and signals its path. As all callers share the one client,
// they also share its DesktopId, accuracy and active state.
class GeoClue {
public:
    GeoClue(sdbus::IConnection& connection, const Options& o) : connection_(connection), o_(o) {
        manager_ = sdbus::createObject(connection, "/org/freedesktop/GeoClue2/Manager");
        for (const char* m : {"GetClient", "CreateClient"}) {
            manager_->registerMethod(m).onInterface(kManager).implementedAs([this] {
                // Created before the path is returned, so the object is already there when the
                // caller uses it.
                MakeClient();
                return sdbus::ObjectPath(kClientPath);
            });
        }
        // The client object stays, along with its DesktopId and active state, and the next
        // GetClient returns the same one.
        manager_->registerMethod("DeleteClient").onInterface(kManager).implementedAs([](const sdbus::ObjectPath&) {});
        manager_->registerMethod("AddAgent").onInterface(kManager).implementedAs([](const std::string&) {});
        manager_->registerProperty("InUse").onInterface(kManager).withGetter([this] { return active_; });
        manager_->registerProperty("AvailableAccuracyLevel").onInterface(kManager).withGetter([] { return std::uint32_t{8}; });
        manager_->finishRegistration();
    }

private:
    // Does nothing after the first call: client_ being set is the mark that the object exists.
    void MakeClient() {
        if (client_) return;
        client_ = sdbus::createObject(connection_, kClientPath);
        // Registered with the raw MethodCall so that the handler can send the reply itself, ahead
        // of the signal. With implementedAs the reply would go out only after the handler
        // returned, and so after LocationUpdated.
        client_->registerMethod(kClient, "Start", "", "", [this](sdbus::MethodCall call) {
            std::printf("Start DesktopId=%s RequestedAccuracyLevel=%u\n", desktopId_.c_str(), accuracy_);
            std::fflush(stdout);
            // An unset DesktopId is refused even when the location is allowed, so a client has to
            // set the property before Start.
            if (o_.location == "denied" || desktopId_.empty()) {
                call.createErrorReply(sdbus::Error("org.freedesktop.DBus.Error.AccessDenied",
                                                   desktopId_.empty() ? "DesktopId not set" : "not allowed"))
                    .send();
                return;
            }
            call.createReply().send();
            // The location object must exist before the signal names it, since a client may read
            // its properties at once.
            MakeLocation();
            active_ = true;
            // The signal carries the old path and then the new one: "/" and the Location path on
            // the first Start, the Location path twice on a later one.
            const sdbus::ObjectPath old = locationPath_;
            locationPath_ = sdbus::ObjectPath(kLocationPath);
            client_->emitSignal("LocationUpdated").onInterface(kClient).withArguments(old, locationPath_);
        });
        // Only the active state is cleared; the location object and its path remain, and another
        // Start signals them again.
        client_->registerMethod("Stop").onInterface(kClient).implementedAs([this] { active_ = false; });
        client_->registerProperty("Location").onInterface(kClient).withGetter([this] { return locationPath_; });
        // Writes to the two thresholds are accepted and dropped: they read back as 0 and do not
        // hold back a signal.
        client_->registerProperty("DistanceThreshold").onInterface(kClient).withGetter([] { return std::uint32_t{0}; })
            .withSetter([](const std::uint32_t&) {});
        client_->registerProperty("TimeThreshold").onInterface(kClient).withGetter([] { return std::uint32_t{0}; })
            .withSetter([](const std::uint32_t&) {});
        client_->registerProperty("DesktopId").onInterface(kClient).withGetter([this] { return desktopId_; })
            .withSetter([this](const std::string& id) { desktopId_ = id; });
        client_->registerProperty("RequestedAccuracyLevel").onInterface(kClient).withGetter([this] { return accuracy_; })
            .withSetter([this](const std::uint32_t& level) { accuracy_ = level; });
        client_->registerProperty("Active").onInterface(kClient).withGetter([this] { return active_; });
        client_->registerSignal("LocationUpdated").onInterface(kClient).withParameters<sdbus::ObjectPath, sdbus::ObjectPath>();
        client_->finishRegistration();
    }

    // Made once and reused by later Starts; its readings come from the options, so they stay the
    // same throughout the run.
    void MakeLocation() {
        if (location_) return;
        location_ = sdbus::createObject(connection_, kLocationPath);
        // Only Latitude gets the wrong type. The other properties stay valid, so the client meets
        // a fix that is readable in part.
        if (o_.location == "wrong-type") {
            location_->registerProperty("Latitude").onInterface(kLocation).withGetter([] { return std::string("north"); });
        } else {
            location_->registerProperty("Latitude").onInterface(kLocation).withGetter([this] { return o_.latitude; });
        }
        location_->registerProperty("Longitude").onInterface(kLocation).withGetter([this] { return o_.longitude; });
        location_->registerProperty("Altitude").onInterface(kLocation).withGetter([this] { return o_.altitude; });
        location_->registerProperty("Accuracy").onInterface(kLocation).withGetter([] { return 10.0; });
        location_->registerProperty("Speed").onInterface(kLocation).withGetter([] { return -1.0; });
        location_->registerProperty("Heading").onInterface(kLocation).withGetter([] { return -1.0; });
        location_->registerProperty("Description").onInterface(kLocation).withGetter([] { return std::string("fake"); });
        // The same pair in each run, so the fix does not carry the current time.
        location_->registerProperty("Timestamp").onInterface(kLocation).withGetter([] {
            return sdbus::Struct<std::uint64_t, std::uint64_t>(std::uint64_t{1700000000}, std::uint64_t{0});
        });
        location_->finishRegistration();
    }

    sdbus::IConnection& connection_;
    const Options& o_;
    // client_ and location_ stay null until the first GetClient or CreateClient and the first
    // accepted Start.
    std::unique_ptr<sdbus::IObject> manager_, client_, location_;
    std::string desktopId_;
    std::uint32_t accuracy_ = 0;
    bool active_ = false;
    // An object path cannot be empty, so "/" serves as the value before the first accepted Start.
    sdbus::ObjectPath locationPath_{"/"};
};

}  // namespace

// Exits with 2 for a bad command line, 1 when the bus fails, and 0 when stopped by a signal or by
// --seconds.
int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) return 2;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    try {
        // Declared before the two services, so it is destroyed after them; their objects are
        // registered on it.
        auto connection = sdbus::createSessionBusConnectionWithAddress(o.bus);
        std::unique_ptr<SensorProxy> proxy;
        std::unique_ptr<GeoClue> geoclue;
        if (!o.noProxy) {
            // The object is registered before the name is taken, so a client that waits for the
            // name finds the object in place.
            proxy = std::make_unique<SensorProxy>(*connection, o);
            connection->requestName("net.hadess.SensorProxy");
        }
        if (o.location != "none") {
            geoclue = std::make_unique<GeoClue>(*connection, o);
            connection->requestName("org.freedesktop.GeoClue2");
        }
        std::printf("ready\n");
        // Into a pipe stdout is fully buffered, so without the flush a script waiting for "ready"
        // would not see it.
        std::fflush(stdout);
        const auto start = std::chrono::steady_clock::now();
        while (!stopRequested) {
            // Handles everything queued before polling: messages already read into the library's
            // queue no longer make the descriptor readable.
            while (connection->processPendingRequest()) {
            }
            if (proxy) proxy->Tick();
            // Counted from "ready", not from the start of the process.
            if (o.seconds && std::chrono::steady_clock::now() - start > std::chrono::duration<double>(*o.seconds)) break;
            const auto data = connection->getEventLoopPollData();
            pollfd fds[1] = {{data.fd, static_cast<short>(data.events), 0}};
            ::poll(fds, 1, 20);
        }
    } catch (const std::exception& e) {
        // An unreachable bus and a name that cannot be taken both end here.
        std::fprintf(stderr, "zelto-fake-sensors: %s\n", e.what());
        return 1;
    }
    return 0;
}
