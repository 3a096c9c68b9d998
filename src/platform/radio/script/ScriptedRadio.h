#pragma once
// A radio that plays one dongle from a scenario: it connects, presents the dongle's service and
// characteristics, sends the scenario's notifications at their times, and checks every write the
// face makes against the scenario's expect lines. Every handler call is delivered from
// DeliverMessages, on the main thread between frames, one call at a time, in order.
//
// The scenario clock starts when the face subscribes to the read characteristic.

#include <array>
#include <cstdint>
#include <span>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/BlePlugin.h"
#include "engine/Scene.h"
#include "platform/radio/Scenario.h"
#include "platform/radio/ScenarioEngine.h"

namespace platform::radio {

class ScriptedRadio final : public engine::BlePlugin, public engine::MessagePump {
public:
    // Fixed-size, so recording a write costs no allocation.
    struct Write {
        double time = 0;                 // scenario time when it was written
        std::uint16_t size = 0;
        std::array<std::uint8_t, 256> data{};  // a frame: length byte and up to 255 payload bytes
        std::span<const std::uint8_t> bytes() const { return {data.data(), size}; }
    };

    // clock: seconds, read at every delivery; the frame time by default.
    explicit ScriptedRadio(Scenario scenario, std::function<double()> clock = {});
    ScriptedRadio(const ScriptedRadio&) = delete;             // the engine points into the scenario
    ScriptedRadio& operator=(const ScriptedRadio&) = delete;

    // Called with each failed expectation as it is found, one line: "line 14: expected ..., the face wrote ...".
    std::function<void(const std::string&)> onFailure;

    const Scenario& scenario() const { return scenario_; }
    const std::vector<Write>& writes() const { return writes_; }  // the latest, up to kKeptWrites
    static constexpr std::size_t kKeptWrites = 1024;
    const std::vector<std::string>& failures() const { return engine_.failures().last(); }  // the latest kept
    std::size_t failureCount() const { return engine_.failures().count(); }                // all of them
    bool subscribed() const { return valueHandler_ != nullptr; }
    int rounds() const { return engine_.rounds(); }   // completed passes through a repeating scenario
    bool allStepsSent() const { return engine_.allStepsSent(); }  // a scenario without repeat has sent its last step
    double scenarioTime() const;                    // seconds since the subscription; 0 before it

    // Settles the last step's expectations (a write still missing is a failure) and stops.
    void Finish();

    // engine::MessagePump
    void DeliverMessages() override;

    // engine::BlePlugin
    void Initialize(bool asCentral, bool asPeripheral, Action onInitialized, ErrorHandler onError) override;
    void DeInitialize(Action onDeInitialized) override;
    bool IsBluetoothEnabled() override { return true; }
    bool HasLocationPermission() override { return true; }
    void EnableBluetooth(bool) override {}
    void RetrieveListOfPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                               DiscoveryHandler onDiscovered) override;
    void ScanForPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs, DiscoveryHandler onDiscovered,
                                        AdvertisingHandler onAdvertising, StatusHandler onStatus, bool rssiOnly,
                                        int recordType, bool isFirstSearch) override;
    void FlushScan(DiscoveryHandler onDiscovered) override;
    void StopScan() override { scanning_ = false; }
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
    double Now() const;
    void Deliver(const ScenarioStep& step);
    void Queue(std::function<void()> call) { queue_.push_back(std::move(call)); }

    Scenario scenario_;
    std::function<double()> clock_;
    std::deque<std::function<void()>> queue_;        // handler calls waiting for the next delivery

    bool connected_ = false, scanning_ = false, paused_ = false, finished_ = false;
    AddressHandler onDisconnected_;
    ValueHandler valueHandler_;

    ScenarioEngine engine_;
    std::vector<Write> writes_;
};

}  // namespace platform::radio
