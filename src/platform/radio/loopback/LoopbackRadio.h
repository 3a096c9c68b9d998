#pragma once
// A Bluetooth LE central whose peripherals are virtual dongles on this machine: each one a
// zelto-dongle-sim serving a Unix-domain socket in the per-user dongle directory
// (DongleDirectory.h). Searching probes every socket there for its advertisement; connecting
// opens a session that reports the dongle's services and characteristics; subscribing starts
// its notifications; writes go to it as frames; a dongle that goes away is a disconnection.
//
// A search with the first-search flag cleared first restarts the simulated Bluetooth, reporting
// "StoppingScan", "DisablingBluetooth", "EnablingBluetooth", "StartingDiscovery" and
// "StartingSearch" a step apart, with Bluetooth really off between the second and third.
//
// Nothing blocks: every socket is non-blocking and is looked at from DeliverMessages, which also
// makes every handler call, on the main thread between frames. One delivery makes at most
// maxCallsPerDelivery handler calls, so a dongle that floods the link cannot hold up a frame;
// the rest waits in the socket for the next frame. A dongle that sends a malformed frame or one
// over the size limit loses its link, with an error in the log.
//
// As a real link's supervision time-out does, a connected dongle that sends nothing at all (not
// even a keep-alive, FrameLink.h) for supervisionTimeout is lost: a disconnection, with a warning.
//
// Searching probes the directory's sockets a bounded number at a time, in a rotating order, and a
// socket that accepts but does not answer is probed less and less often (back-off doubling up to
// maxProbeBackoff), so no number of such sockets can keep a real dongle from being found.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/BlePlugin.h"
#include "engine/Scene.h"
#include "platform/radio/loopback/FrameLink.h"

namespace platform::radio::loopback {

class LoopbackRadio final : public engine::BlePlugin, public engine::MessagePump {
public:
    struct Options {
        std::string directory;               // empty: OpenDongleDirectory()
        std::function<double()> clock;       // seconds; a steady wall clock by default
        bool bluetoothOn = true;             // the simulated Bluetooth at start
        double scanInterval = 1.0;           // between two looks at the dongle directory
        double restartStepTime = 0.6;        // between two steps of a Bluetooth restart
        double connectTimeout = 5.0;         // a dongle that does not answer Connect in time fails
        double probeTimeout = 2.0;
        double maxProbeBackoff = 30.0;       // the longest wait before a silent socket is probed again
        double supervisionTimeout = 6.0;     // a connected dongle silent this long is lost; <= 0: never
        std::size_t maxCallsPerDelivery = 1024;
    };

    LoopbackRadio();
    explicit LoopbackRadio(Options options);
    ~LoopbackRadio() override;

    const std::string& directory() const { return directory_; }        // empty when unusable
    const std::string& directoryError() const { return directoryError_; }
    std::size_t lastDeliveryCalls() const { return lastDeliveryCalls_; }  // handler calls of the last delivery

    // engine::MessagePump
    void DeliverMessages() override;

    // engine::BlePlugin
    void Initialize(bool asCentral, bool asPeripheral, Action onInitialized, ErrorHandler onError) override;
    void DeInitialize(Action onDeInitialized) override;
    bool IsBluetoothEnabled() override { return bluetoothOn_; }
    bool HasLocationPermission() override { return true; }
    void EnableBluetooth(bool enable) override;
    void RetrieveListOfPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                               DiscoveryHandler onDiscovered) override;
    void ScanForPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs, DiscoveryHandler onDiscovered,
                                        AdvertisingHandler onAdvertising, StatusHandler onStatus, bool rssiOnly,
                                        int recordType, bool isFirstSearch) override;
    void FlushScan(DiscoveryHandler onDiscovered) override;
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
    struct Subscription {
        std::string characteristic;
        // Shared so that a handler that subscribes again cannot free itself while it runs.
        std::shared_ptr<ValueHandler> onValue;
        std::shared_ptr<NotificationStateHandler> onState;
    };
    struct Peripheral {
        enum class State { Connecting, Connected, Closed };
        std::string address, name;
        std::unique_ptr<FrameLink> link;
        State state = State::Connecting;
        double deadline = 0;
        double lastHeard = 0;                // when the dongle last sent anything
        AddressHandler onConnected, onDisconnected;
        ServiceHandler onService;
        CharacteristicHandler onCharacteristic;
        Action onFailedToConnect;
        std::vector<Subscription> subscriptions;
    };
    struct Probe {
        std::string path;
        std::unique_ptr<FrameLink> link;
        double deadline = 0;
    };
    struct Known {
        std::string name, path;
    };
    // A socket that did not answer its last probe, and when it may be probed again.
    struct BackOff {
        double until = 0, wait = 0;
    };
    struct StatusStep {
        double time;
        std::string_view status;
    };

    double Now() const { return clock_(); }
    void Queue(std::function<void()> call) { queue_.push_back(std::move(call)); }
    Peripheral* Find(std::string_view address, bool connectedOnly);
    // Closes a session; the handler that tells the face comes at the next delivery.
    void Lose(Peripheral& p, const std::string& why, bool asError);
    void AdvanceRestart(double now);
    void LookAround(double now);
    void ServiceProbes(double now, std::size_t& budget);
    void BackOffFrom(const std::string& file, double now);  // the socket did not answer its probe
    void ServicePeripheral(const std::shared_ptr<Peripheral>& p, double now, std::size_t& budget);
    bool Dispatch(Peripheral& p, const Message& m, std::string& error);  // false: protocol broken

    Options options_;
    std::function<double()> clock_;
    std::string directory_, directoryError_;

    std::deque<std::function<void()>> queue_;
    bool initialized_ = false, bluetoothOn_ = true, scanning_ = false, discovering_ = false, paused_ = false;
    DiscoveryHandler discovered_;
    AdvertisingHandler advertising_;
    StatusHandler status_;
    std::vector<StatusStep> restart_;       // steps of a Bluetooth restart still to report
    double nextLook_ = 0;

    std::vector<Probe> probes_;
    bool servicingProbes_ = false;
    std::string lastProbed_;                           // where the next look resumes its round
    std::map<std::string, BackOff, std::less<>> backOff_;  // by socket path
    std::map<std::string, Known, std::less<>> known_;  // by address: what the last advertisements said
    std::vector<std::shared_ptr<Peripheral>> peripherals_;
    std::size_t lastDeliveryCalls_ = 0;
    std::size_t droppedWrites_ = 0;
};

}  // namespace platform::radio::loopback
