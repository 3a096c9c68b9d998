#pragma once
// A radio that takes every request and answers nothing: Bluetooth reads as on and permission as
// given. A base for radios that need only one or two operations of their own.

#include "engine/BlePlugin.h"

namespace engine::fakes {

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

}  // namespace engine::fakes
