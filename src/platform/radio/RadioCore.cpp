/*
 * Turns what a Bluetooth transport sees into handler calls, and the face's requests into transport
 * calls. Requests change the peripheral table or the search state at once, but whatever they have
 * to tell goes into the queue. Each delivery then advances a pending restart, empties the queue
 * and lets the transport poll, all out of one budget of handler calls. Reports made while polling
 * go straight to their handler until the budget is spent, then join the queue. Closed peripherals
 * stay in the table, skipped by lookups, until an unpaused delivery ends, so references held
 * during that delivery stay valid.
 */
#include "platform/radio/RadioCore.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/DongleProtocol.h"
#include "engine/Log.h"

namespace platform::radio {
namespace {

namespace status = engine::radio_status;

// Seconds since this clock was made, so times start near 0 and do not jump when the system's date
// is changed.
std::function<double()> SteadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

// What a queued handler call keeps of an argument that is only borrowed for the call.
std::string Owned(std::string_view s) { return std::string(s); }
// Hand selects the overload by argument type. The tuple keeps these copies inside the queued call,
// and the views the handler receives later point into them.
std::vector<std::uint8_t> Owned(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }
int Owned(int v) { return v; }

}  // namespace

RadioCore::RadioCore(Options options) : options_(std::move(options)), clock_(options_.clock ? options_.clock : SteadyClock()) {
    // With a budget of 0 neither Drain nor Take would ever let anything through, and the queue
    // would only grow.
    if (options_.maxCallsPerDelivery == 0) options_.maxCallsPerDelivery = 1;
}

RadioCore::~RadioCore() = default;

void RadioCore::Log(const std::string& message) const { engine::Debug::Log(options_.logName + ": " + message); }
void RadioCore::Detail(const std::string& message) const { engine::Debug::LogDebug(options_.logName + ": " + message); }
void RadioCore::Warn(const std::string& message) const { engine::Debug::LogWarning(options_.logName + ": " + message); }
void RadioCore::Error(const std::string& message) const { engine::Debug::LogError(options_.logName + ": " + message); }

// ---- delivery ------------------------------------------------------------------------------

void RadioCore::DeliverMessages() {
    lastDeliveryCalls_ = 0;
    // Paused, the budget stays at 0, restart steps wait and closed peripherals are kept. The clock
    // runs on, so several restart steps may be due at once afterwards.
    if (paused_) {
        Held();
        return;
    }
    const double now = Now();
    budget_ = options_.maxCallsPerDelivery;
    // Restart statuses and whatever Overdue queues come before Drain, so they can go out in this
    // same delivery. Poll comes last, so calls left from earlier frames are served before new
    // input.
    AdvanceRestart(now);
    Overdue(now);
    Drain();
    Poll(now);
    std::erase_if(peripherals_, [](const auto& p) { return p->state == Peripheral::State::Closed; });
    lastDeliveryCalls_ = options_.maxCallsPerDelivery - budget_;
    budget_ = 0;  // outside a delivery every handler call waits in the queue
    // An input that was taken but reported nothing leaves its payment open. Kept past this point,
    // it would let Hand call a handler outside a delivery.
    paidFor_ = false;
}

// Budget() is 0 while paused, so a handler that pauses midway also stops further reading. The
// payment is a flag and does not add up: two silent inputs in a row still pay for one report only.
bool RadioCore::Take() {
    if (Budget() == 0) return false;
    --budget_;
    paidFor_ = true;
    return true;
}

void RadioCore::Drain() {
    while (!queue_.empty() && budget_ > 0 && !paused_) {
        // The call leaves the queue before it runs. Anything it queues goes to the back and may
        // still run in this delivery, and if it pauses messages the loop stops there.
        auto call = std::move(queue_.front());
        queue_.pop_front();
        --budget_;
        call();
    }
}

template <class Handler, class... Args>
void RadioCore::Hand(const Handler& handler, const Args&... args) {
    if (!handler) return;
    // A paid report passes even at budget 0. With 1 left, Take brings the budget to 0, the input's
    // first report is handed over at once and its second is queued.
    if ((paidFor_ || budget_ > 0) && !paused_ && inCall_ == 0) {
        if (!std::exchange(paidFor_, false)) --budget_;
        handler(args...);
        return;
    }
    // The handler is copied along with the arguments, so the queued call still works after the
    // peripheral or the search has dropped its own.
    Queue([handler, owned = std::make_tuple(Owned(args)...)] { std::apply(handler, owned); });
}

// Carries out each step whose time has come, in order; after a long frame that can be several in
// one delivery.
void RadioCore::AdvanceRestart(double now) {
    std::size_t done = 0;
    while (done < restart_.size() && restart_[done].time <= now) {
        const std::string_view step = restart_[done].status;
        if (step == status::kStoppingScan) StopSearch();
        if (step == status::kDisablingBluetooth) SetBluetooth(false);
        if (step == status::kEnablingBluetooth) SetBluetooth(true);
        if (step == status::kStartingDiscovery) StartSearch();
        // The radio already searches from the StartingDiscovery step, but PeripheralFound passes
        // nothing on until this flag is set.
        if (step == status::kStartingSearch) discovering_ = true;
        // Queued and not called here: a status handler may stop the scan, which clears restart_
        // while this loop is still walking it.
        if (status_) Queue([h = status_, step] { h(step); });
        ++done;
    }
    restart_.erase(restart_.begin(), restart_.begin() + static_cast<std::ptrdiff_t>(done));
}

// ---- reports -------------------------------------------------------------------------------

void RadioCore::LinkUp(Peripheral& p) {
    // Set before the handler runs, because subscribing and writing look only for Connected
    // peripherals and the handler may do either at once.
    p.state = Peripheral::State::Connected;
    Hand(p.onConnected, std::string_view(p.address));
}

void RadioCore::ServiceFound(Peripheral& p, std::string_view serviceUUID) {
    Hand(p.onService, std::string_view(p.address), serviceUUID);
}

void RadioCore::CharacteristicFound(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID) {
    Hand(p.onCharacteristic, std::string_view(p.address), serviceUUID, characteristicUUID);
}

bool RadioCore::ValueNotified(Peripheral& p, std::string_view characteristicUUID, std::span<const std::uint8_t> value) {
    // Points into the subscriptions vector, which a handler can grow or clear by subscribing or
    // disconnecting. It is not used once the handler has been called.
    const Subscription* s = SubscriptionTo(p, characteristicUUID);
    if (!s) return false;
    const std::shared_ptr<ValueHandler> h = s->onValue;  // kept alive through the call
    if (h) Hand(*h, std::string_view(p.address), characteristicUUID, value);
    return true;
}

bool RadioCore::NotificationStateChanged(Peripheral& p, std::string_view characteristicUUID, std::string_view state) {
    const Subscription* s = SubscriptionTo(p, characteristicUUID);
    if (!s) return false;
    const std::shared_ptr<NotificationStateHandler> h = s->onState;
    if (h) Hand(*h, std::string_view(p.address), state);
    return true;
}

void RadioCore::PeripheralFound(std::string_view address, std::string_view name, int rssi,
                                std::span<const std::uint8_t> advertisingData) {
    if (!scanning_ || !discovering_) return;
    // Copies: a handler may replace the search's handlers while it runs.
    if (DiscoveryHandler h = discovered_) Hand(h, address, name);
    if (!scanning_) return;  // the discovery handler stopped the search
    // The second report of one advertisement needs budget of its own. When the input's payment was
    // the last of it, the name is handed over now and this call is queued behind it with its data
    // copied.
    if (AdvertisingHandler h = advertising_) Hand(h, address, name, rssi, advertisingData);
}

void RadioCore::GiveUp(Peripheral& p, const std::string& why) {
    if (p.state == Peripheral::State::Closed) return;
    Log(p.address + ": " + why + "; no connection");
    Close(p);
}

void RadioCore::Lose(Peripheral& p, const std::string& why, bool asError) {
    if (p.state == Peripheral::State::Closed) return;
    const std::string line = p.address + ": " + why + "; the link is closed";
    if (asError) {
        Error(line);
    } else if (p.state == Peripheral::State::Connected) {
        // A dongle out of reach or switched off is no fault, and the face hears of it and says
        // "Disconnected from NAME (ADDRESS)": that is the owner's one line, the reason is detail.
        Detail(line);
    } else {
        Warn(line);
    }
    Close(p);
}

void RadioCore::Close(Peripheral& p) {
    // Read before the state changes, since it decides which one handler hears of the end:
    // onDisconnected for a link that was up, onFailedToConnect for one that was not.
    const bool wasConnected = p.state == Peripheral::State::Connected;
    DropLink(p);
    p.state = Peripheral::State::Closed;
    p.subscriptions.clear();
    const std::string a = p.address;
    if (wasConnected) {
        // The address is copied because the peripheral may be gone from the table when the call
        // runs.
        if (p.onDisconnected) Queue([a, h = std::move(p.onDisconnected)] { h(a); });
    } else if (p.onFailedToConnect) {
        Queue(std::move(p.onFailedToConnect));
    }
}

// StopSearch is not called, and with both flags cleared a later StopScan does not call it either.
void RadioCore::SearchFailed() {
    scanning_ = false;
    discovering_ = false;
    if (status_) Queue([h = status_] { h(status::kScanFailed); });
}

// Tests the count before raising it, so a line is due for drops 1, 1001, 2001 and so on, counted
// over all peripherals together.
bool RadioCore::CountDroppedWrite() { return droppedWrites_++ % 1000 == 0; }

void RadioCore::DropWrite(std::string_view address, std::string_view why) {
    // A radio drops such writes; the log says so once in a while, not for every packet.
    if (CountDroppedWrite()) Warn("write to '" + std::string(address) + "' dropped: " + std::string(why));
}

// ---- the table -----------------------------------------------------------------------------

RadioCore::Peripheral* RadioCore::Find(std::string_view address, bool connectedOnly) {
    for (auto& p : peripherals_) {
        // One address can be in the table twice, as a closed entry and its replacement; skipping
        // closed ones finds the live one. Addresses must match exactly, including case.
        if (p->address != address || p->state == Peripheral::State::Closed) continue;
        if (connectedOnly && p->state != Peripheral::State::Connected) continue;
        return p.get();
    }
    return nullptr;
}

const RadioCore::Subscription* RadioCore::SubscriptionTo(const Peripheral& p, std::string_view characteristicUUID) const {
    for (const auto& s : p.subscriptions) {
        if (engine::dongle::SameUUID(s.characteristic, characteristicUUID)) return &s;
    }
    return nullptr;
}

std::shared_ptr<RadioCore::Peripheral> RadioCore::NewPeripheral(std::string_view, std::string&) {
    return std::make_shared<Peripheral>();
}

// ---- the plug-in's calls --------------------------------------------------------------------

void RadioCore::EnableBluetooth(bool enable) {
    const InCall call(*this);
    // Also drops a pending restart, whose later steps would switch Bluetooth again. If that turns
    // the radio on, the call below still has the last word.
    StopScan();
    SetBluetooth(enable);
}

// Reports every connected peripheral whatever services are asked for, through the queue, with the
// name the transport gave it.
void RadioCore::RetrieveListOfPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler onDiscovered) {
    if (!onDiscovered) return;
    for (auto& p : peripherals_) {
        if (p->state != Peripheral::State::Connected) continue;
        Queue([h = onDiscovered, a = p->address, n = p->name] { h(a, n); });
    }
}

void RadioCore::ScanForPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                               DiscoveryHandler onDiscovered, AdvertisingHandler onAdvertising,
                                               StatusHandler onStatus, bool, int, bool isFirstSearch) {
    const InCall call(*this);
    discovered_ = std::move(onDiscovered);
    advertising_ = std::move(onAdvertising);
    status_ = std::move(onStatus);
    filter_.assign(serviceUUIDs.begin(), serviceUUIDs.end());
    restart_.clear();
    if (!isFirstSearch) {
        scanning_ = true;
        discovering_ = false;
        double t = Now();
        // The first step is due at once: with steps 0.6 apart and a start at 10.0, they fall at
        // 10.0, 10.6, 11.2 and so on.
        for (std::string_view s : status::kRestartSteps) {
            restart_.push_back(StatusStep{t, s});
            t += options_.restartStepTime;
        }
        return;
    }
    if (!IsBluetoothEnabled()) {
        scanning_ = false;
        if (status_) Queue([h = status_] { h(status::kScanFailed); });
        return;
    }
    // Both flags are set before the transport starts, so that a SearchFailed from inside
    // StartSearch is not overwritten.
    scanning_ = true;
    discovering_ = true;
    StartSearch();
}

void RadioCore::StopScan() {
    const InCall call(*this);
    // Must be read before the steps are cleared, as they are the only sign that Bluetooth may be
    // off because of a restart.
    const bool cutShort = !restart_.empty();
    restart_.clear();
    // A restart cut short leaves Bluetooth on, as a phone would once it settles.
    if (cutShort && !IsBluetoothEnabled()) SetBluetooth(true);
    if (scanning_ || discovering_) StopSearch();
    scanning_ = false;
    discovering_ = false;
}

void RadioCore::ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                                    CharacteristicHandler onCharacteristic, AddressHandler onDisconnected,
                                    Action onFailedToConnect) {
    const InCall call(*this);
    auto fail = [&](const std::string& why, Action& onFailed) {
        Warn("cannot connect to " + std::string(address) + ": " + why);
        if (onFailed) Queue(std::move(onFailed));
    };
    std::string why;
    // Asked before the old connection is touched, so a refusal leaves an existing link to the same
    // address as it was.
    std::shared_ptr<Peripheral> p = NewPeripheral(address, why);
    if (!p) return fail(why, onFailedToConnect);
    if (Peripheral* old = Find(address, false)) {
        DropLink(*old);
        old->state = Peripheral::State::Closed;  // replaced without a word, as a new request does
    }
    p->address = std::string(address);
    p->deadline = Now() + options_.connectTimeout;
    p->onConnected = std::move(onConnected);
    p->onService = std::move(onService);
    p->onCharacteristic = std::move(onCharacteristic);
    p->onDisconnected = std::move(onDisconnected);
    p->onFailedToConnect = std::move(onFailedToConnect);
    // In the table before the link is opened, so that a transport reporting from inside OpenLink
    // can already find it.
    peripherals_.push_back(p);
    if (!OpenLink(p, why)) {
        p->state = Peripheral::State::Closed;
        fail(why, p->onFailedToConnect);
    }
}

void RadioCore::SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view serviceUUID,
                                                         std::string_view characteristicUUID,
                                                         NotificationStateHandler onNotificationState,
                                                         ValueHandler onValue) {
    const InCall call(*this);
    Peripheral* p = Find(address, true);
    // Made before the notifications start, since the transport may keep a share of it to report
    // the state itself.
    auto onState = std::make_shared<NotificationStateHandler>(std::move(onNotificationState));
    std::string why = "not connected";
    if (!p || !StartNotifications(*p, serviceUUID, characteristicUUID, onState, why)) {
        Warn("cannot subscribe to " + std::string(characteristicUUID) + " at " + std::string(address) + ": " + why);
        return;
    }
    if (p->state == Peripheral::State::Closed) return;  // lost on the way
    Subscription* sub = nullptr;
    // A second subscription to the same characteristic replaces the handlers of the first; lookups
    // return only the first match, so another entry would not be heard.
    for (auto& s : p->subscriptions) {
        if (engine::dongle::SameUUID(s.characteristic, characteristicUUID)) sub = &s;
    }
    if (!sub) {
        p->subscriptions.push_back(Subscription{std::string(characteristicUUID), nullptr, nullptr});
        sub = &p->subscriptions.back();
    }
    // A new object and not an assignment into the old one, which may be the handler running right
    // now.
    sub->onValue = std::make_shared<ValueHandler>(std::move(onValue));
    sub->onState = std::move(onState);
}

void RadioCore::WriteCharacteristicWithoutResponse(std::string_view address, std::string_view serviceUUID,
                                                   std::string_view characteristicUUID,
                                                   std::span<const std::uint8_t> data) {
    const InCall call(*this);
    Peripheral* p = Find(address, true);
    // Goes to the transport at once, even while messages are paused. A dropped write is counted
    // and not reported to the face.
    const char* why = p ? WriteValue(*p, serviceUUID, characteristicUUID, data) : "not connected";
    if (why) DropWrite(address, why);
}

void RadioCore::DisconnectPeripheral(std::string_view address, AddressHandler onDisconnected) {
    const InCall call(*this);
    const std::string a(address);
    // Also cancels an attempt still connecting, and then onFailedToConnect is not called.
    if (Peripheral* p = Find(address, false)) {
        const bool wasConnected = p->state == Peripheral::State::Connected;
        CloseLink(*p);
        p->state = Peripheral::State::Closed;
        p->subscriptions.clear();
        if (wasConnected && p->onDisconnected) Queue([a, h = std::move(p->onDisconnected)] { h(a); });
    }
    // Queued after the handler given when connecting, and also when no such peripheral exists, so
    // the caller gets its answer either way.
    if (onDisconnected) Queue([a, h = std::move(onDisconnected)] { h(a); });
}

}  // namespace platform::radio
