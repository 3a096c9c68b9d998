#pragma once
// A radio in front of another that hands every notification of the subscribed dongle and every
// write of the face to a SessionRecorder, and otherwise passes each call through unchanged.
// Works in front of any radio: the recorder sees only what crosses the plug-in's interface.

#include <map>
#include <string>

#include "engine/BlePlugin.h"
#include "platform/radio/record/SessionRecorder.h"

namespace platform::radio {

class RecordingRadio final : public engine::BlePlugin {
public:
    using Clock = std::function<double()>;  // seconds; face time in the app

    RecordingRadio(engine::BlePlugin& inner, SessionRecorder& recorder, Clock clock);

    void Initialize(bool asCentral, bool asPeripheral, Action onInitialized, ErrorHandler onError) override;
    void DeInitialize(Action onDeInitialized) override;
    bool IsBluetoothEnabled() override { return inner_.IsBluetoothEnabled(); }
    bool HasLocationPermission() override { return inner_.HasLocationPermission(); }
    void EnableBluetooth(bool enable) override { inner_.EnableBluetooth(enable); }
    void RetrieveListOfPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                               DiscoveryHandler onDiscovered) override;
    void ScanForPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs, DiscoveryHandler onDiscovered,
                                        AdvertisingHandler onAdvertising, StatusHandler onStatus, bool rssiOnly,
                                        int recordType, bool isFirstSearch) override;
    void FlushScan(DiscoveryHandler onDiscovered) override;
    void StopScan() override { inner_.StopScan(); }
    bool IsScanning() override { return inner_.IsScanning(); }
    void PauseMessages(bool pause) override { inner_.PauseMessages(pause); }
    void ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                             CharacteristicHandler onCharacteristic, AddressHandler onDisconnected,
                             Action onFailedToConnect) override;
    void SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view serviceUUID,
                                                  std::string_view characteristicUUID,
                                                  NotificationStateHandler onNotificationState,
                                                  ValueHandler onValue) override;
    void WriteCharacteristicWithoutResponse(std::string_view address, std::string_view serviceUUID,
                                            std::string_view characteristicUUID,
                                            std::span<const std::uint8_t> data) override;
    void DisconnectPeripheral(std::string_view address, AddressHandler onDisconnected) override;

    // The advertised name of a dongle, for the recording; discovery tells it by itself, a
    // dongle connected to without a search (a scripted one) is told here.
    void Remember(std::string_view address, std::string_view name);

private:
    static constexpr std::size_t kMaxNames = 256;
    DiscoveryHandler Remembering(DiscoveryHandler onDiscovered);

    engine::BlePlugin& inner_;
    SessionRecorder& recorder_;
    Clock clock_;
    std::map<std::string, std::string, std::less<>> names_;  // advertised name by address
    std::string connecting_;                                 // the dongle a connection is made to
    std::string subscribed_;                                 // the recorded dongle's address
};

}  // namespace platform::radio
