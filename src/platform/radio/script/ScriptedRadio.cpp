/*
 * Plays a scripted dongle to the rest of the program through the ordinary Bluetooth interface.
 * Requests change the connection state at once, but their handlers go into a queue that
 * DeliverMessages empties before it asks the scenario engine for steps that have come due.
 * Subscribing stores the value handler and starts the engine's clock, and from then on that
 * handler doubles as the mark of a live subscription. Writes travel the other way: each is logged,
 * checked for its destination and passed to the engine, which holds the expectations.
 */
#include "platform/radio/script/ScriptedRadio.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/DongleProtocol.h"

namespace platform::radio {

ScriptedRadio::ScriptedRadio(Scenario scenario, std::function<double()> clock)
    : scenario_(std::move(scenario)),
      clock_(clock ? std::move(clock) : [] { return engine::Time::timeAsDouble(); }),
      engine_(scenario_) {
    writes_.reserve(kKeptWrites);
    // Looks up the public onFailure at each failure, so a caller may set or replace it after
    // construction.
    engine_.onFailure = [this](const std::string& message) {
        if (onFailure) onFailure(message);
    };
}

double ScriptedRadio::Now() const { return clock_(); }

double ScriptedRadio::scenarioTime() const { return subscribed() ? engine_.time(Now()) : 0.0; }

// Ends the step side only: handler calls already queued still go out on later deliveries, because
// finished_ is tested after the queue is drained.
void ScriptedRadio::Finish() {
    engine_.End();
    finished_ = true;
}

void ScriptedRadio::Deliver(const ScenarioStep& step) {
    // Copied: the handler may disconnect, which drops the handler it is running in.
    ValueHandler handler = valueHandler_;
    handler(scenario_.device, engine::dongle::kReadCharacteristicUUID, step.bytes);
}

void ScriptedRadio::DeliverMessages() {
    if (paused_) return;
    while (!queue_.empty()) {
        // Taken off the queue before it runs, since the call may queue more work. Such additions
        // go to the back and are run in this same loop.
        auto call = std::move(queue_.front());
        queue_.pop_front();
        call();
        // The call just made may have paused messages; what remains stays queued, in order, for a
        // later delivery.
        if (paused_) return;
    }
    if (!subscribed() || finished_) return;
    // One reading serves the whole pass, so time spent in handlers does not make further steps due
    // within it.
    const double now = Now();
    // Tested again before every step, because the handler Deliver runs may disconnect or pause.
    while (subscribed() && !paused_) {
        const ScenarioStep* step = engine_.NextDue(now);
        if (!step) break;
        Deliver(*step);
    }
}

void ScriptedRadio::Initialize(bool, bool, Action onInitialized, ErrorHandler) {
    if (onInitialized) Queue(std::move(onInitialized));
}

void ScriptedRadio::DeInitialize(Action onDeInitialized) {
    scanning_ = false;
    if (onDeInitialized) Queue(std::move(onDeInitialized));
}

void ScriptedRadio::RetrieveListOfPeripheralsWithServices(std::span<const std::string_view>,
                                                          DiscoveryHandler onDiscovered) {
    if (onDiscovered) Queue([this, h = std::move(onDiscovered)] { h(scenario_.device, scenario_.name); });
}

void ScriptedRadio::ScanForPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler onDiscovered,
                                                   AdvertisingHandler onAdvertising, StatusHandler, bool, int, bool) {
    scanning_ = true;
    if (onDiscovered) Queue([this, h = std::move(onDiscovered)] { h(scenario_.device, scenario_.name); });
    if (onAdvertising) {
        Queue([this, h = std::move(onAdvertising)] {
            // Checked at delivery rather than when queued: a scan stopped in between yields no
            // advertisement, while the discovery queued above is still reported.
            if (scanning_) h(scenario_.device, scenario_.name, -50, {});
        });
    }
}

void ScriptedRadio::FlushScan(DiscoveryHandler) {}  // the one dongle has been reported already

void ScriptedRadio::ConnectToPeripheral(std::string_view address, AddressHandler onConnected,
                                        ServiceHandler onService, CharacteristicHandler onCharacteristic,
                                        AddressHandler onDisconnected, Action onFailedToConnect) {
    // An unknown address leaves the connection state untouched and gets only the failure call.
    if (address != scenario_.device) {
        if (onFailedToConnect) Queue(std::move(onFailedToConnect));
        return;
    }
    connected_ = true;
    onDisconnected_ = std::move(onDisconnected);
    engine_.Connected();
    const std::string a(address);
    if (onConnected) Queue([a, h = std::move(onConnected)] { h(a); });
    if (onService) Queue([a, h = std::move(onService)] { h(a, engine::dongle::kServiceUUID); });
    if (onCharacteristic) {
        // Copied here and moved in the next call, as the same handler reports both
        // characteristics, the read one first.
        Queue([a, h = onCharacteristic] { h(a, engine::dongle::kServiceUUID, engine::dongle::kReadCharacteristicUUID); });
        Queue([a, h = std::move(onCharacteristic)] { h(a, engine::dongle::kServiceUUID, engine::dongle::kWriteCharacteristicUUID); });
    }
}

void ScriptedRadio::SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view serviceUUID,
                                                             std::string_view characteristicUUID,
                                                             NotificationStateHandler onNotificationState,
                                                             ValueHandler onValue) {
    const std::string a(address);
    // A missing value handler is refused as well: subscribed() would stay false without one, and
    // Deliver calls it unchecked.
    if (address != scenario_.device || !engine::dongle::SameUUID(serviceUUID, engine::dongle::kServiceUUID) ||
        !engine::dongle::SameUUID(characteristicUUID, engine::dongle::kReadCharacteristicUUID) || !onValue) {
        engine::Debug::LogWarning("Scripted radio: nothing to subscribe to at " + a + " " +
                                  std::string(characteristicUUID));
        return;
    }
    // Subscribed without connecting first: the connection is this moment.
    if (!engine_.connected()) engine_.Connected();
    connected_ = true;
    valueHandler_ = std::move(onValue);
    // Scenario time counts from this call, not from the later moment when the queued notification
    // state reaches the caller.
    engine_.Subscribed(Now());
    if (onNotificationState) Queue([a, h = std::move(onNotificationState)] { h(a, engine::radio_status::kNotificationsOn); });
}

void ScriptedRadio::WriteCharacteristicWithoutResponse(std::string_view address, std::string_view serviceUUID,
                                                       std::string_view characteristicUUID,
                                                       std::span<const std::uint8_t> data) {
    // A repeating scenario runs as long as the app: only the latest writes are kept.
    if (writes_.size() >= kKeptWrites) writes_.erase(writes_.begin(), writes_.begin() + kKeptWrites / 2);
    Write& w = writes_.emplace_back();
    w.time = scenarioTime();
    // The log keeps at most 256 bytes, so a 300-byte write is stored as its first 256; the engine
    // below is still given all the bytes.
    w.size = static_cast<std::uint16_t>(std::min(data.size(), w.data.size()));
    std::copy_n(data.begin(), w.size, w.data.begin());
    // An empty address is accepted as the dongle. The write is already logged here, so one sent to
    // the wrong place still shows in writes().
    if (!address.empty() && address != scenario_.device) {
        engine_.Fail(engine_.where() + ": the face wrote to " + std::string(address) + ", not to the dongle " +
                     scenario_.device);
        return;
    }
    if (!engine::dongle::SameUUID(serviceUUID, engine::dongle::kServiceUUID) || !engine::dongle::SameUUID(characteristicUUID, engine::dongle::kWriteCharacteristicUUID)) {
        engine_.Fail(engine_.where() + ": the face wrote to " + std::string(characteristicUUID) +
                     ", not to the write characteristic");
        return;
    }
    engine_.Written(data);
}

void ScriptedRadio::DisconnectPeripheral(std::string_view address, AddressHandler onDisconnected) {
    const std::string a(address);
    if (connected_ && address == scenario_.device) {
        connected_ = false;
        // Clearing the handler makes subscribed() false, which stops the step loop in
        // DeliverMessages even when this call came from inside it.
        valueHandler_ = nullptr;
        engine_.End();
        if (onDisconnected_) Queue([a, h = std::move(onDisconnected_)] { h(a); });
        // A moved-from std::function has an unspecified value, so it is emptied explicitly; a
        // second disconnect then cannot report the same connection again.
        onDisconnected_ = nullptr;
    }
    // Queued even when nothing was connected, so the caller gets its answer either way, after the
    // connection's own handler.
    if (onDisconnected) Queue([a, h = std::move(onDisconnected)] { h(a); });
}

}  // namespace platform::radio
