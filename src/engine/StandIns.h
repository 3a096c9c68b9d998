#pragma once
// The do-nothing stand-ins that answer for a facility nobody installed: nothing is stored, shown,
// heard or sent, and every query gives the neutral answer. They record nothing; tests that want
// to see calls install the recording fakes of tests/support/.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/BlePlugin.h"
#include "engine/Dialogs.h"
#include "engine/FileOutput.h"
#include "engine/Host.h"
#include "engine/Preferences.h"
#include "engine/Sensors.h"
#include "engine/StoreRedirect.h"

namespace engine::standins {

// Remembers nothing: every key reads as its default.
class NoPreferences final : public Preferences {
public:
    int GetInt(std::string_view, int defaultValue) override { return defaultValue; }
    void SetInt(std::string_view, int) override {}
    void DeleteAll() override {}
};

// No data directory, no screen to keep awake, nothing to quit or open.
class NoHost final : public Host {
public:
    std::string PersistentDataPath() override { return {}; }
    void SetKeepAwake(bool) override {}
    void SetTargetFrameRate(int) override {}
    void Quit() override {}
    void OpenURL(std::string_view) override {}
};

// A radio that takes every request and answers nothing: Bluetooth reads as on and permission as
// given. Also a base for radios that need only one or two operations of their own.
class SilentBlePlugin : public BlePlugin {
public:
    void Initialize(bool, bool, Action, ErrorHandler) override {}
    void DeInitialize(Action) override {}
    bool IsBluetoothEnabled() override { return true; }
    bool HasLocationPermission() override { return true; }
    void EnableBluetooth(bool) override {}
    void RetrieveListOfPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler) override {}
    void ScanForPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler, AdvertisingHandler,
                                        StatusHandler, bool, int, bool) override {}
    void FlushScan(DiscoveryHandler) override {}
    void StopScan() override {}
    bool IsScanning() override { return false; }
    void PauseMessages(bool) override {}
    void ConnectToPeripheral(std::string_view, AddressHandler, ServiceHandler, CharacteristicHandler, AddressHandler,
                             Action) override {}
    void SubscribeCharacteristicWithDeviceAddress(std::string_view, std::string_view, std::string_view,
                                                  NotificationStateHandler, ValueHandler) override {}
    void WriteCharacteristicWithoutResponse(std::string_view, std::string_view, std::string_view,
                                            std::span<const std::uint8_t>) override {}
    void DisconnectPeripheral(std::string_view, AddressHandler) override {}
};

// A device at rest, face up, with no compass, no location service and an unknown battery.
class NoSensors final : public Sensors {
public:
    Vec3 Acceleration() override { return {0, 0, -1}; }
    Vec3 UserAcceleration() override { return {}; }
    bool GyroEnabled() override { return gyro_; }
    void SetGyroEnabled(bool enabled) override { gyro_ = enabled; }
    bool CompassEnabled() override { return compass_; }
    void SetCompassEnabled(bool enabled) override { compass_ = enabled; }
    float CompassTrueHeading() override { return 0; }
    LocationServiceStatus LocationStatus() override { return LocationServiceStatus::Stopped; }
    void StartLocation() override {}
    void StopLocation() override {}
    LocationFix LastLocation() override { return {}; }
    float BatteryLevel() override { return -1; }
    BatteryStatus GetBatteryStatus() override { return BatteryStatus::Unknown; }
    ScreenOrientation GetScreenOrientation() override { return ScreenOrientation::Unknown; }
    void Vibrate() override {}

private:
    bool gyro_ = false;
    bool compass_ = false;
};

class NoStoreRedirect final : public StoreRedirect {
public:
    void OpenStorePage(std::string_view) override {}
};

// Nothing is heard and nothing is ever playing.
class SilentAudioOut final : public AudioOut {
public:
    void Play(std::uint64_t, const AudioClipRef&) override {}
    void Stop(std::uint64_t) override {}
    bool IsPlaying(std::uint64_t) const override { return false; }
};

// There is nothing to find.
class NoAssets final : public Assets {
public:
    AudioClipRef LoadAudioClip(std::string_view) override { return nullptr; }
    std::optional<std::string> LoadText(std::string_view) override { return std::nullopt; }
};

// Nothing is written: a caller learns why and can say so, instead of writing into memory that
// nobody reads.
class NoFileOutput final : public FileOutput {
public:
    bool CreateDirectory(std::string_view, std::string& error) override {
        error = "no file output is installed";
        return false;
    }
    std::unique_ptr<FileStream> Open(std::string_view, FileMode, std::string& error) override {
        error = "no file output is installed";
        return nullptr;
    }
};

// Every dialog stays unanswered.
class UnansweredDialogs final : public Dialogs {
public:
    void Show(Dialog) override {}
};

}  // namespace engine::standins
