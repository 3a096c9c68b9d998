#pragma once
// The Bluetooth LE central written once, for every radio: what engine::BlePlugin promises the face,
// so that a radio adds only its transport (sockets, D-Bus, a browser's JavaScript).
//
// What the core keeps
//   - the queue of handler calls, handed over from DeliverMessages on the main thread between
//     frames, in order, at most maxCallsPerDelivery of them a delivery (the rest waits);
//   - PauseMessages: while paused no handler is called and a delivery only calls Held();
//   - the table of peripherals (Connecting, Connected, Closed), their five handlers and their
//     subscriptions; a closed one leaves the table at the end of the delivery;
//   - the search: its handlers and filter, IsScanning, and the Bluetooth restart of a search with
//     the first-search flag cleared (engine::radio_status::kRestartSteps, restartStepTime apart);
//   - the rate-limited "write dropped" line.
// No handler is ever called from inside one of the plug-in's calls: those queue.
//
// What a transport writes
//   - Initialize, DeInitialize and IsBluetoothEnabled (engine::BlePlugin);
//   - SetBluetooth, StartSearch, StopSearch: the radio's power and its search. A restart calls
//     StopSearch at StoppingScan, SetBluetooth(false) and (true) at the next two steps and
//     StartSearch at StartingDiscovery; a first search calls StartSearch at once;
//   - OpenLink, DropLink, CloseLink, StartNotifications, WriteValue: one peripheral's link;
//   - Poll: once a delivery, after the queue has been handed over, it reads what came in and
//     reports it with the calls under "Reports" below;
//   - Held and Overdue when it needs them.
//
// Reports (from Poll, or from whatever the transport's I/O calls back during a delivery) reach
// their handler at once while the delivery's budget lasts, each spending one; after that, outside
// a delivery, or inside one of the plug-in's calls, they wait in the queue (copied) for the next
// delivery. A polling transport takes one of the budget for each input it reads (Take), which pays
// for what that input reports; once Take says no, the input stays where it came from until the
// next frame, so a flood cannot hold one up. A value handed over at once is not copied: the packet
// path allocates nothing.
//
// A transport whose I/O is asynchronous (a call now, its answer some frames later) reports the
// answer when it comes: OpenLink starts a connection and LinkUp says it is up; a failed or lost
// link is Lose, which tells the face (onFailedToConnect before LinkUp, onDisconnected after).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/BlePlugin.h"
#include "engine/Scene.h"

namespace platform::radio {

class RadioCore : public engine::BlePlugin, public engine::MessagePump {
public:
    struct Options {
        std::string logName;                  // the start of every log line: "Loopback radio"
        std::function<double()> clock;        // seconds; a steady wall clock by default
        double restartStepTime = 0.6;         // between two steps of a Bluetooth restart
        double connectTimeout = 5.0;          // each new peripheral's deadline; the transport keeps it
        std::size_t maxCallsPerDelivery = 1024;
    };

    explicit RadioCore(Options options);
    ~RadioCore() override;
    RadioCore(const RadioCore&) = delete;
    RadioCore& operator=(const RadioCore&) = delete;

    std::size_t lastDeliveryCalls() const { return lastDeliveryCalls_; }  // handler calls of the last delivery
    std::size_t droppedWrites() const { return droppedWrites_; }

    // engine::MessagePump
    void DeliverMessages() final;

    // engine::BlePlugin: everything but Initialize, DeInitialize and IsBluetoothEnabled.
    bool HasLocationPermission() override { return true; }
    void EnableBluetooth(bool enable) final;  // stops a running search first
    void RetrieveListOfPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                               DiscoveryHandler onDiscovered) final;
    void ScanForPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs, DiscoveryHandler onDiscovered,
                                        AdvertisingHandler onAdvertising, StatusHandler onStatus, bool rssiOnly,
                                        int recordType, bool isFirstSearch) final;
    void FlushScan(DiscoveryHandler onDiscovered) final { discovered_ = std::move(onDiscovered); }
    void StopScan() final;
    bool IsScanning() final { return scanning_; }
    void PauseMessages(bool pause) final { paused_ = pause; }
    void ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                             CharacteristicHandler onCharacteristic, AddressHandler onDisconnected,
                             Action onFailedToConnect) final;
    void SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view serviceUUID,
                                                  std::string_view characteristicUUID,
                                                  NotificationStateHandler onNotificationState,
                                                  ValueHandler onValue) final;
    void WriteCharacteristicWithoutResponse(std::string_view address, std::string_view serviceUUID,
                                            std::string_view characteristicUUID,
                                            std::span<const std::uint8_t> data) final;
    void DisconnectPeripheral(std::string_view address, AddressHandler onDisconnected) final;

protected:
    struct Subscription {
        std::string characteristic;
        // Shared so that a handler that subscribes again cannot free itself while it runs.
        std::shared_ptr<ValueHandler> onValue;
        std::shared_ptr<NotificationStateHandler> onState;
    };
    // One peripheral; a transport derives from it for what its link needs and makes it in
    // NewPeripheral.
    struct Peripheral {
        enum class State { Connecting, Connected, Closed };
        virtual ~Peripheral() = default;
        std::string address, name;
        State state = State::Connecting;
        double deadline = 0;  // Connecting past this has failed
        AddressHandler onConnected, onDisconnected;
        ServiceHandler onService;
        CharacteristicHandler onCharacteristic;
        Action onFailedToConnect;
        std::vector<Subscription> subscriptions;
    };

    // ---- the transport --------------------------------------------------------------------
    virtual void Poll(double now) = 0;
    virtual void Held() {}               // a delivery while paused (a transport may still send)
    virtual void Overdue(double /*now*/) {}  // before the queue is handed over: what has waited too long
    virtual void SetBluetooth(bool on) = 0;
    virtual void StartSearch() = 0;
    virtual void StopSearch() = 0;       // only while a search runs
    // A record for a connection to address, or null with why not (nothing is closed yet).
    virtual std::shared_ptr<Peripheral> NewPeripheral(std::string_view address, std::string& why);
    // Starts the link of p, already in the table; false with why: it failed at once.
    virtual bool OpenLink(const std::shared_ptr<Peripheral>& p, std::string& why) = 0;
    virtual void DropLink(Peripheral&) {}  // gone or replaced: nothing more is said on it
    virtual void CloseLink(Peripheral& p) = 0;  // the face hangs up: what it wrote last still goes
    // Starts the notifications of a connected peripheral's characteristic; false with why not.
    // onState is the subscriber's, for a transport that reports the state itself.
    virtual bool StartNotifications(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                                    const std::shared_ptr<NotificationStateHandler>& onState, std::string& why) = 0;
    // Sends a write to a connected peripheral; null when taken, else why it was dropped.
    virtual const char* WriteValue(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                                   std::span<const std::uint8_t> data) = 0;

    // ---- reports --------------------------------------------------------------------------
    void LinkUp(Peripheral& p);  // Connecting -> Connected
    void ServiceFound(Peripheral& p, std::string_view serviceUUID);
    void CharacteristicFound(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID);
    // To the subscriber of the characteristic; false when there is none (a radio passes nothing on).
    bool ValueNotified(Peripheral& p, std::string_view characteristicUUID, std::span<const std::uint8_t> value);
    bool NotificationStateChanged(Peripheral& p, std::string_view characteristicUUID, std::string_view state);
    // An advertisement seen during a search (nothing while none runs).
    void PeripheralFound(std::string_view address, std::string_view name, int rssi,
                         std::span<const std::uint8_t> advertisingData);
    // Closes p with a log line (an error when asError); the face hears of it at the next delivery.
    void Lose(Peripheral& p, const std::string& why, bool asError = false);
    // The same for a connection attempt past its deadline: a dongle out of reach is no fault, so
    // the one line is at info.
    void GiveUp(Peripheral& p, const std::string& why);
    void SearchFailed();  // the search is over: ScanFailed
    void DropWrite(std::string_view address, std::string_view why);  // "write ... dropped", now and then
    bool CountDroppedWrite();  // one more dropped; true when a line is due

    // ---- what a transport reads and steers ---------------------------------------------------
    double Now() const { return clock_(); }
    const Options& coreOptions() const { return options_; }
    void Log(const std::string& message) const;
    void Detail(const std::string& message) const;  // debug level: what the face's own lines say already
    void Warn(const std::string& message) const;
    void Error(const std::string& message) const;
    void Queue(std::function<void()> call) { queue_.push_back(std::move(call)); }
    bool QueueEmpty() const { return queue_.empty(); }
    void Drain();  // queued calls, while the budget lasts
    std::size_t Budget() const { return paused_ ? 0 : budget_; }
    // One of the budget for the next input, which pays for its first report; false: none is left.
    bool Take();
    bool paused() const { return paused_; }

    std::vector<std::shared_ptr<Peripheral>>& peripherals() { return peripherals_; }
    Peripheral* Find(std::string_view address, bool connectedOnly);
    const Subscription* SubscriptionTo(const Peripheral& p, std::string_view characteristicUUID) const;

    bool scanning() const { return scanning_; }
    bool discovering() const { return discovering_; }  // a search that reports what it finds
    bool restarting() const { return !restart_.empty(); }
    void SetDiscovering(bool on) { discovering_ = on; }
    void SearchEnded() { scanning_ = false; }  // discovery stopped under the radio
    const std::vector<std::string>& searchFilter() const { return filter_; }

private:
    void Close(Peripheral& p);  // Lose and GiveUp without their line

    struct StatusStep {
        double time;
        std::string_view status;
    };

    // Held through each of the plug-in's calls that reach the transport: what the transport
    // reports meanwhile is queued, never handed over inside the call.
    class InCall {
    public:
        explicit InCall(RadioCore& core) : core_(core) { ++core_.inCall_; }
        ~InCall() { --core_.inCall_; }
        InCall(const InCall&) = delete;
        InCall& operator=(const InCall&) = delete;

    private:
        RadioCore& core_;
    };

    void AdvanceRestart(double now);
    // Calls handler now when the budget allows, else queues it with copies of the arguments.
    template <class Handler, class... Args>
    void Hand(const Handler& handler, const Args&... args);

    Options options_;
    std::function<double()> clock_;

    std::deque<std::function<void()>> queue_;
    std::size_t budget_ = 0;  // handler calls the running delivery may still make; 0 outside one
    bool paidFor_ = false;    // the input taken last has not reported yet
    bool paused_ = false;
    int inCall_ = 0;
    std::size_t lastDeliveryCalls_ = 0, droppedWrites_ = 0;

    bool scanning_ = false, discovering_ = false;
    DiscoveryHandler discovered_;
    AdvertisingHandler advertising_;
    StatusHandler status_;
    std::vector<std::string> filter_;
    std::vector<StatusStep> restart_;  // steps of a Bluetooth restart still to report

    std::vector<std::shared_ptr<Peripheral>> peripherals_;
};

}  // namespace platform::radio
