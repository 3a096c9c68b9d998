#pragma once
// The platform as the replay sees it: a radio that hands the link one connected dongle and keeps
// what the link writes, sensors whose readings the script sets, and a store that counts the
// pages it was asked to open. Everything else stays a do-nothing stand-in.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Sensors.h"
#include "engine/StandIns.h"
#include "engine/StoreRedirect.h"

namespace zelto::tools {

class ReplayRadio final : public engine::standins::SilentBlePlugin {
public:
    void ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                             CharacteristicHandler onCharacteristic, AddressHandler, Action) override {
        address_ = address;
        onConnected_ = std::move(onConnected);
        onService_ = std::move(onService);
        onCharacteristic_ = std::move(onCharacteristic);
    }
    void WriteCharacteristicWithoutResponse(std::string_view, std::string_view, std::string_view,
                                            std::span<const std::uint8_t> data) override {
        writes.emplace_back(data.begin(), data.end());
    }

    // The dongle answers the link's connect request: it is up, then its service and each of the
    // characteristics are found.
    void CompleteConnection(std::string_view serviceUUID, std::initializer_list<std::string_view> characteristicUUIDs) {
        if (onConnected_) onConnected_(address_);
        if (onService_) onService_(address_, serviceUUID);
        for (std::string_view c : characteristicUUIDs) {
            if (onCharacteristic_) onCharacteristic_(address_, serviceUUID, c);
        }
    }

    std::vector<std::vector<std::uint8_t>> writes;  // every packet the link sent, in order

private:
    std::string address_;
    AddressHandler onConnected_;
    ServiceHandler onService_;
    CharacteristicHandler onCharacteristic_;
};

// Like a phone, a fresh location start has no fix until the script says the service runs.
class ReplaySensors final : public engine::Sensors {
public:
    engine::Vec3 Acceleration() override { return acceleration; }
    engine::Vec3 UserAcceleration() override { return userAcceleration; }
    bool GyroEnabled() override { return gyroEnabled_; }
    void SetGyroEnabled(bool enabled) override { gyroEnabled_ = enabled; }
    bool CompassEnabled() override { return compassEnabled_; }
    void SetCompassEnabled(bool enabled) override { compassEnabled_ = enabled; }
    float CompassTrueHeading() override { return trueHeading; }
    engine::LocationServiceStatus LocationStatus() override { return locationStatus; }
    void StartLocation() override {
        if (locationStatus == engine::LocationServiceStatus::Stopped ||
            locationStatus == engine::LocationServiceStatus::Failed) {
            locationStatus = engine::LocationServiceStatus::Initializing;
        }
    }
    void StopLocation() override { locationStatus = engine::LocationServiceStatus::Stopped; }
    engine::LocationFix LastLocation() override { return location; }
    float BatteryLevel() override { return batteryLevel; }
    engine::BatteryStatus GetBatteryStatus() override { return batteryStatus; }
    engine::ScreenOrientation GetScreenOrientation() override { return orientation; }
    void Vibrate() override { ++vibrations; }

    engine::Vec3 acceleration{0, 0, -1};
    engine::Vec3 userAcceleration{};
    float trueHeading = 0;
    engine::LocationServiceStatus locationStatus = engine::LocationServiceStatus::Stopped;
    engine::LocationFix location{};
    float batteryLevel = 1;
    engine::BatteryStatus batteryStatus = engine::BatteryStatus::Unknown;
    engine::ScreenOrientation orientation = engine::ScreenOrientation::Portrait;
    int vibrations = 0;  // asked for so far

private:
    bool gyroEnabled_ = false;
    bool compassEnabled_ = false;
};

class ReplayStore final : public engine::StoreRedirect {
public:
    void OpenStorePage(std::string_view) override { ++pagesOpened; }

    int pagesOpened = 0;  // asked for so far
};

}  // namespace zelto::tools
