#pragma once
// The readings of a Linux phone or board: acceleration, user acceleration and the compass from
// the kernel's IIO devices, the screen orientation from iio-sensor-proxy (else from the
// accelerometer), the location from GeoClue2. Battery and vibration come from another backend
// (SDL reads the kernel's power supplies and drives force-feedback motors).
//
// A reading that cannot be had is unknown, never an old value: acceleration and user
// acceleration 0, 0, 0 (a device at rest always feels 1 g, so this is no reading a real device
// gives), the heading 0 (as on a device without a compass), the orientation Unknown, the
// location Failed (the link then sends its defaults). Each goes bad with one log line.
//
// It is also the message pump that drives its D-Bus connection between frames: the IIO devices
// are read at most once a frame, at the first reading a frame asks for (and every frame while
// the gyroscope flag is on, for the gravity estimate).

#include <memory>
#include <optional>
#include <string>

#include "engine/Scene.h"
#include "engine/Sensors.h"
#include "platform/linux/CompassHeading.h"
#include "platform/linux/GravityFilter.h"
#include "platform/linux/IioReader.h"
#include "platform/linux/OrientationHysteresis.h"
#include "platform/linux/RateLimitedLog.h"

namespace platform::linuxbackend {

class DbusConnection;
class GeoClueClient;
class SensorProxyClient;

struct LinuxSensorOptions {
    std::string iioRoot = "/sys/bus/iio/devices";
    bool useBus = true;                     // false: IIO only (no sensor proxy, no location)
    std::optional<std::string> busAddress;  // a private bus; the system bus otherwise
    float declination = 0;                  // degrees east of true north; 0 keeps magnetic north
    std::string desktopId = "zelto-face";   // what GeoClue is told the app is (its .desktop name)
    engine::Sensors* fallback = nullptr;    // battery and vibration; none: unknown and a log line
    RateLimitedLog::Clock clock;            // seconds; the steady clock when empty
};

class LinuxSensors final : public engine::Sensors, public engine::MessagePump {
public:
    explicit LinuxSensors(const LinuxSensorOptions& options);
    ~LinuxSensors() override;
    LinuxSensors(const LinuxSensors&) = delete;
    LinuxSensors& operator=(const LinuxSensors&) = delete;

    void DeliverMessages() override;  // between frames: the bus, and the next frame's readings

    engine::Vec3 Acceleration() override;
    engine::Vec3 UserAcceleration() override;
    bool GyroEnabled() override { return gyroEnabled_; }
    void SetGyroEnabled(bool enabled) override;
    bool CompassEnabled() override { return compassEnabled_; }
    void SetCompassEnabled(bool enabled) override { compassEnabled_ = enabled; }
    float CompassTrueHeading() override;
    engine::LocationServiceStatus LocationStatus() override;
    void StartLocation() override;
    void StopLocation() override;
    engine::LocationFix LastLocation() override;
    float BatteryLevel() override;
    engine::BatteryStatus GetBatteryStatus() override;
    engine::ScreenOrientation GetScreenOrientation() override;
    void Vibrate() override;

    bool busConnected() const { return bus_ != nullptr; }  // false once the bus is gone

private:
    void Sample();  // the IIO devices, once a frame

    LinuxSensorOptions options_;
    RateLimitedLog log_;
    IioReader iio_;
    std::unique_ptr<DbusConnection> bus_;
    std::unique_ptr<SensorProxyClient> proxy_;
    std::unique_ptr<GeoClueClient> geoclue_;
    bool gyroEnabled_ = false, compassEnabled_ = false;
    bool noBusLogged_ = false, noVibratorLogged_ = false;
    long frame_ = 0, sampledFrame_ = -1, fieldFrame_ = -1;
    std::optional<engine::Vec3> acceleration_, field_;
    engine::Vec3 userAcceleration_{};
    GravityFilter gravity_;
    OrientationHysteresis orientation_;
    engine::LocationServiceStatus locationWithoutBus_ = engine::LocationServiceStatus::Stopped;
};

// The backend, with its bus connected when asked for (a bus that cannot be reached is one log line).
std::unique_ptr<LinuxSensors> MakeLinuxSensors(const LinuxSensorOptions& options);

// Whether this device has anything for the backend: an IIO accelerometer, or iio-sensor-proxy or
// GeoClue2 on the bus. Asks the bus once, waiting at most a moment; for choosing the backend at
// start, never during a frame.
bool LinuxSensorsAvailable(const LinuxSensorOptions& options);

}  // namespace platform::linuxbackend
