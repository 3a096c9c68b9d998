#pragma once
// A Bluetooth LE central in the browser, through Web Bluetooth (library_web_bluetooth.js).
//
// The browser hands out devices only through its own chooser, opened by a user gesture: a search
// lists the dongles the site may already use (getDevices) and arms the chooser, which a tap on
// one of the chooser areas opens (the root names them: the refresh button, the empty list);
// every dongle picked joins the list as a discovery. Connecting, service and characteristic
// discovery, notifications on the read characteristic and writes without response go through
// the browser's GATT calls; the browser's answers are queued by the page and delivered here,
// between frames, at most maxCallsPerDelivery handler calls a frame.
//
// The browser cannot switch Bluetooth off and on: a search with the first-search flag cleared
// reports the restart's steps a moment apart, as the other radios do, and then searches. Without
// Web Bluetooth (a browser that lacks it) initialising fails with kUnavailable.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/BlePlugin.h"
#include "engine/Scene.h"

namespace platform::radio::web {

class WebBluetoothRadio final : public engine::BlePlugin, public engine::MessagePump {
public:
    static constexpr std::string_view kUnavailable = "This browser has no Web Bluetooth";
    struct Options {
        std::function<double()> clock;   // seconds; the page's clock by default
        double restartStepTime = 0.6;
        double connectTimeout = 10.0;
        std::size_t maxCallsPerDelivery = 1024;
    };

    WebBluetoothRadio();
    explicit WebBluetoothRadio(Options options);

    // Where a tap opens the browser's chooser: x, y, width, height per area, device pixels from
    // the canvas's top-left.
    void SetChooserAreas(const int* rects, int count);

    void DeliverMessages() override;

    void Initialize(bool asCentral, bool asPeripheral, Action onInitialized, ErrorHandler onError) override;
    void DeInitialize(Action onDeInitialized) override;
    bool IsBluetoothEnabled() override { return available_ && bluetoothOn_; }
    bool HasLocationPermission() override { return true; }  // the browser asks for Bluetooth itself
    void EnableBluetooth(bool enable) override;
    void RetrieveListOfPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                               DiscoveryHandler onDiscovered) override;
    void ScanForPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs, DiscoveryHandler onDiscovered,
                                        AdvertisingHandler onAdvertising, StatusHandler onStatus, bool rssiOnly,
                                        int recordType, bool isFirstSearch) override;
    void FlushScan(DiscoveryHandler onDiscovered) override { discovered_ = std::move(onDiscovered); }
    void StopScan() override;
    bool IsScanning() override { return scanning_; }
    void PauseMessages(bool pause) override { paused_ = pause; }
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

private:
    struct Peripheral {
        enum class State { Connecting, Connected, Closed };
        std::string address, name;
        State state = State::Connecting;
        double deadline = 0;
        AddressHandler onConnected, onDisconnected;
        ServiceHandler onService;
        CharacteristicHandler onCharacteristic;
        Action onFailedToConnect;
        std::string subscribed;  // the characteristic notified to onValue
        std::shared_ptr<ValueHandler> onValue;
        std::shared_ptr<NotificationStateHandler> onState;
    };
    struct StatusStep {
        double time;
        const char* status;
    };

    double Now() const { return clock_(); }
    void Queue(std::function<void()> call) { queue_.push_back(std::move(call)); }
    Peripheral* Find(std::string_view address);
    void Lose(Peripheral& p, const std::string& why);
    void AdvanceRestart(double now);
    bool TakeEvent(std::size_t& budget);  // false: none waiting

    Options options_;
    std::function<double()> clock_;
    bool available_ = false, initialized_ = false, bluetoothOn_ = true;
    bool scanning_ = false, discovering_ = false, paused_ = false;
    DiscoveryHandler discovered_;
    AdvertisingHandler advertising_;
    StatusHandler status_;
    std::vector<StatusStep> restart_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::shared_ptr<Peripheral>> peripherals_;
    std::vector<std::uint8_t> data_;  // an event's bytes, kept so a notification allocates nothing
    std::size_t droppedWrites_ = 0;
};

}  // namespace platform::radio::web
