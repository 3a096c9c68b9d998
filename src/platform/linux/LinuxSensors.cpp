/*
 * Answers the engine's sensor questions from sources that may be absent or disappear.
 * DeliverMessages advances the frame number and polls the bus; when the poll fails it drops the
 * clients and the connection for good. Readings go through Sample, which compares frame numbers so
 * that the devices are read once however many getters run, and the getters work from the values it
 * stored. What needs the bus checks for a null client first and falls back to the accelerometer, a
 * stored location status or an empty fix.
 */
#include "platform/linux/LinuxSensors.h"

#include <algorithm>
#include <sdbus-c++/sdbus-c++.h>
#include <vector>

#include "engine/Log.h"
#include "platform/linux/DbusConnection.h"
#include "platform/linux/GeoClueClient.h"
#include "platform/linux/SensorProxyClient.h"

namespace platform::linuxbackend {

// log_ is declared before iio_, which keeps a reference to it. Without a bus the object still
// works from the IIO devices; after construction bus_, proxy_ and geoclue_ are either all set or
// all null.
LinuxSensors::LinuxSensors(const LinuxSensorOptions& options)
    : options_(options), log_(options.clock), iio_(options.iioRoot, log_) {
    if (!options.useBus) return;
    std::string error;
    bus_ = DbusConnection::Open(options.busAddress, error);
    if (!bus_) {
        log_.Problem(Reading::Bus, error + "; no sensor proxy, no location");
        return;
    }
    proxy_ = std::make_unique<SensorProxyClient>(bus_->connection(), log_);
    geoclue_ = std::make_unique<GeoClueClient>(bus_->connection(), options.desktopId, log_);
}

LinuxSensors::~LinuxSensors() {
    // The clients' proxies go before the connection they use.
    geoclue_.reset();
    proxy_.reset();
}

void LinuxSensors::DeliverMessages() {
    ++frame_;
    if (bus_) {
        std::string error;
        if (!bus_->Poll(error)) {
            log_.Problem(Reading::Bus, error + "; no sensor proxy, no location from now on");
            // Once geoclue_ is gone LocationStatus answers from locationWithoutBus_, so a location
            // that was starting or running turns Failed and a stopped one stays Stopped. The
            // clients are released before bus_, whose connection they refer to.
            if (geoclue_->status() != engine::LocationServiceStatus::Stopped) locationWithoutBus_ = engine::LocationServiceStatus::Failed;
            geoclue_.reset();
            proxy_.reset();
            bus_.reset();
        }
    }
    // frame_ has moved on, so this reads afresh even when no getter runs; the gravity estimate
    // needs a sample in every frame.
    if (gyroEnabled_) Sample();
}

void LinuxSensors::Sample() {
    if (sampledFrame_ == frame_) return;
    sampledFrame_ = frame_;
    acceleration_ = iio_.ReadAcceleration();
    if (acceleration_) {
        userAcceleration_ = gravity_.Update(*acceleration_);
    } else {
        // A gap ends the estimate: the first sample after it counts as gravity, so the user
        // acceleration restarts at zero.
        gravity_.Reset();
        userAcceleration_ = {};
    }
    if (compassEnabled_) {
        field_ = iio_.ReadMagneticField();
        fieldFrame_ = frame_;
    }
}

engine::Vec3 LinuxSensors::Acceleration() {
    Sample();
    return acceleration_.value_or(engine::Vec3{});
}

void LinuxSensors::SetGyroEnabled(bool enabled) {
    if (enabled && !gyroEnabled_) {
        // The estimate starts from this frame's reading (or the next frame's), at rest.
        gravity_.Reset();
        userAcceleration_ = {};
        // If this frame is already sampled, Sample will not run again for it, so the reading is
        // fed in here; being the first after the reset, it yields 0, 0, 0.
        if (sampledFrame_ == frame_ && acceleration_) userAcceleration_ = gravity_.Update(*acceleration_);
    }
    gyroEnabled_ = enabled;
}

engine::Vec3 LinuxSensors::UserAcceleration() {
    if (!gyroEnabled_) return {};
    Sample();
    return userAcceleration_;
}

float LinuxSensors::CompassTrueHeading() {
    if (!compassEnabled_) return 0;
    Sample();
    if (fieldFrame_ != frame_) {
        // Switched on after this frame's sample: the field is read now, still once a frame.
        field_ = iio_.ReadMagneticField();
        fieldFrame_ = frame_;
    }
    return TiltCompensatedHeading(acceleration_, field_, options_.declination).value_or(0.0f);
}

engine::ScreenOrientation LinuxSensors::GetScreenOrientation() {
    if (proxy_) {
        if (const auto o = proxy_->orientation()) return *o;
    }
    // No proxy, or not answered yet: the accelerometer's view, from this frame's reading.
    Sample();
    return orientation_.Update(acceleration_);
}

engine::LocationServiceStatus LinuxSensors::LocationStatus() {
    return geoclue_ ? geoclue_->status() : locationWithoutBus_;
}

// Without the bus a start fails at once, and the status stays Failed until StopLocation.
void LinuxSensors::StartLocation() {
    if (geoclue_) {
        geoclue_->Start();
        return;
    }
    locationWithoutBus_ = engine::LocationServiceStatus::Failed;
    log_.Problem(Reading::Location, "no location: no D-Bus connection for GeoClue2");
}

void LinuxSensors::StopLocation() {
    if (geoclue_) geoclue_->Stop();
    locationWithoutBus_ = engine::LocationServiceStatus::Stopped;
}

engine::LocationFix LinuxSensors::LastLocation() { return geoclue_ ? geoclue_->fix() : engine::LocationFix{}; }

float LinuxSensors::BatteryLevel() { return options_.fallback ? options_.fallback->BatteryLevel() : -1.0f; }

engine::BatteryStatus LinuxSensors::GetBatteryStatus() {
    return options_.fallback ? options_.fallback->GetBatteryStatus() : engine::BatteryStatus::Unknown;
}

void LinuxSensors::Vibrate() {
    if (options_.fallback) {
        options_.fallback->Vibrate();
        return;
    }
    if (!noVibratorLogged_) engine::Debug::Log("Vibrate (no vibration motor)");
    noVibratorLogged_ = true;
}

std::unique_ptr<LinuxSensors> MakeLinuxSensors(const LinuxSensorOptions& options) {
    return std::make_unique<LinuxSensors>(options);
}

bool LinuxSensorsAvailable(const LinuxSensorOptions& options) {
    RateLimitedLog quiet(options.clock);
    IioReader iio(options.iioRoot, quiet);
    if (iio.HasAccelerometer()) return true;
    if (!options.useBus) return false;
    std::string error;
    auto bus = DbusConnection::Open(options.busAddress, error);
    if (!bus) return false;
    // At most four short calls. A timeout or an error reply throws, which ends the whole check
    // with false even when the second name has not been asked about yet.
    try {
        auto daemon = sdbus::createProxy(bus->connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus");
        for (const char* name : {"net.hadess.SensorProxy", "org.freedesktop.GeoClue2"}) {
            bool has = false;
            // Activatable services count: asking for them starts them.
            std::vector<std::string> activatable;
            daemon->callMethod("NameHasOwner").onInterface("org.freedesktop.DBus").withTimeout(std::chrono::milliseconds(300))
                .withArguments(std::string(name)).storeResultsTo(has);
            if (has) return true;
            daemon->callMethod("ListActivatableNames").onInterface("org.freedesktop.DBus").withTimeout(std::chrono::milliseconds(300))
                .storeResultsTo(activatable);
            if (std::find(activatable.begin(), activatable.end(), name) != activatable.end()) return true;
        }
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

}  // namespace platform::linuxbackend
