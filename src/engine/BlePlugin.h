#pragma once
// The Bluetooth LE central: bringing the radio up and down, searching, connecting, subscribing
// and writing. Every handler is called on the main thread between frames, one call at a time.
// UUIDs are passed in their full 36-character form.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace engine {

class BlePlugin {
public:
    using Action = std::function<void()>;
    using ErrorHandler = std::function<void(std::string_view message)>;
    using AddressHandler = std::function<void(std::string_view address)>;
    using DiscoveryHandler = std::function<void(std::string_view address, std::string_view name)>;
    using AdvertisingHandler = std::function<void(std::string_view address, std::string_view name, int rssi,
                                                  std::span<const std::uint8_t> advertisingData)>;
    using StatusHandler = std::function<void(std::string_view status)>;
    using ServiceHandler = std::function<void(std::string_view address, std::string_view serviceUUID)>;
    using CharacteristicHandler = std::function<void(std::string_view address, std::string_view serviceUUID,
                                                     std::string_view characteristicUUID)>;
    using NotificationStateHandler = std::function<void(std::string_view address, std::string_view notification)>;
    using ValueHandler = std::function<void(std::string_view address, std::string_view characteristicUUID,
                                            std::span<const std::uint8_t> data)>;

    virtual ~BlePlugin() = default;

    // Radio up and down. onInitialized once ready; onError with the plug-in's message text.
    virtual void Initialize(bool asCentral, bool asPeripheral, Action onInitialized, ErrorHandler onError) = 0;
    virtual void DeInitialize(Action onDeInitialized) = 0;

    virtual bool IsBluetoothEnabled() = 0;       // the phone's Bluetooth is on
    virtual bool HasLocationPermission() = 0;    // the app may scan (phones tie scanning to location)
    virtual void EnableBluetooth(bool enable) = 0;  // stops a running scan first

    // Searching. An empty serviceUUIDs means no filter.
    virtual void RetrieveListOfPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                                       DiscoveryHandler onDiscovered) = 0;
    // isFirstSearch false: restart Bluetooth before searching, reporting progress to onStatus.
    virtual void ScanForPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                                DiscoveryHandler onDiscovered, AdvertisingHandler onAdvertising,
                                                StatusHandler onStatus, bool rssiOnly, int recordType,
                                                bool isFirstSearch) = 0;
    virtual void FlushScan(DiscoveryHandler onDiscovered) = 0;  // later discoveries go to this handler
    virtual void StopScan() = 0;
    virtual bool IsScanning() = 0;
    virtual void PauseMessages(bool pause) = 0;  // while true, handler calls are held back

    // One peripheral.
    virtual void ConnectToPeripheral(std::string_view address, AddressHandler onConnected,
                                     ServiceHandler onService, CharacteristicHandler onCharacteristic,
                                     AddressHandler onDisconnected, Action onFailedToConnect) = 0;
    virtual void SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view serviceUUID,
                                                          std::string_view characteristicUUID,
                                                          NotificationStateHandler onNotificationState,
                                                          ValueHandler onValue) = 0;
    // Fire and forget: nothing reports whether the bytes arrived. The bytes are only borrowed
    // for the call, so callers can write from a fixed buffer.
    virtual void WriteCharacteristicWithoutResponse(std::string_view address, std::string_view serviceUUID,
                                                    std::string_view characteristicUUID,
                                                    std::span<const std::uint8_t> data) = 0;
    virtual void DisconnectPeripheral(std::string_view address, AddressHandler onDisconnected) = 0;
};

}  // namespace engine
