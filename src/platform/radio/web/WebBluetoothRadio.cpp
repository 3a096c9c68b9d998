/*
 * Connects the shared radio core to the browser's Bluetooth calls. Requests from the core go
 * straight to the page and return without a result; the outcome comes back later as an event,
 * which Poll fetches and Handle turns into a core call such as LinkUp, ServiceFound or Lose.
 * Events that concern a link are matched by address to a peripheral that is not closed, and the
 * peripheral's state decides whether they still count. A connection the browser never answers is
 * ended by Overdue.
 */
#include "platform/radio/web/WebBluetoothRadio.h"

#include <algorithm>

#include "engine/DongleProtocol.h"
#include "engine/TextLines.h"

namespace platform::radio::web {
namespace {

constexpr std::size_t kMaxAddress = 255;  // a device id; the page's buffer holds no more
constexpr std::size_t kMaxNames = 256;

RadioCore::Options CoreOptions(const WebBluetoothRadio::Options& o) {
    RadioCore::Options core;
    core.logName = "Web Bluetooth";
    core.clock = o.clock;
    core.connectTimeout = o.connectTimeout;
    core.maxCallsPerDelivery = o.maxCallsPerDelivery;
    return core;
}

}  // namespace

WebBluetoothRadio::WebBluetoothRadio(BluetoothPage& page, Options options)
    : RadioCore(CoreOptions(options)), page_(page), available_(page.Available()) {}

void WebBluetoothRadio::Initialize(bool, bool, Action onInitialized, ErrorHandler onError) {
    if (!available_) {
        // The error goes through the queue like a success does, so the handler does not run inside
        // this call.
        if (onError) Queue([h = std::move(onError)] { h(kUnavailable); });
        return;
    }
    if (onInitialized) Queue(std::move(onInitialized));
}

void WebBluetoothRadio::DeInitialize(Action onDeInitialized) {
    StopScan();
    for (auto& p : peripherals()) {
        if (p->state != Peripheral::State::Closed) page_.Disconnect(p->address);
        // Once closed, the entry no longer matches in Handle, so late answers from the page for
        // this device are ignored.
        p->state = Peripheral::State::Closed;
    }
    if (onDeInitialized) Queue(std::move(onDeInitialized));
}

std::shared_ptr<RadioCore::Peripheral> WebBluetoothRadio::NewPeripheral(std::string_view address, std::string& why) {
    // Refusal is a null result with the reason in why. An id of 255 characters passes, one of 256
    // does not.
    if (address.empty() || address.size() > kMaxAddress) {
        why = "not a device of this browser";
        return nullptr;
    }
    if (!available_) {
        why = std::string(kUnavailable);
        return nullptr;
    }
    auto p = std::make_shared<Peripheral>();
    // Uses the name remembered from an earlier discovery; without one the peripheral keeps its
    // default name.
    if (auto it = names_.find(address); it != names_.end()) p->name = it->second;
    return p;
}

bool WebBluetoothRadio::OpenLink(const std::shared_ptr<Peripheral>& p, std::string&) {
    page_.Connect(p->address);
    // True means only that the request was handed over. Success or failure arrives as a Connected
    // or Failed event, or the deadline passes.
    return true;
}

// The state handler is not needed here: the page answers with a NotifyState event, which Handle
// passes to the core.
bool WebBluetoothRadio::StartNotifications(Peripheral& p, std::string_view, std::string_view characteristicUUID,
                                           const std::shared_ptr<NotificationStateHandler>&, std::string&) {
    page_.Subscribe(p.address, characteristicUUID);
    return true;
}

// Returns null when the page took the data, otherwise the reason as a string literal, which needs
// no freeing. 512 bytes are accepted, 513 refused.
const char* WebBluetoothRadio::WriteValue(Peripheral& p, std::string_view, std::string_view characteristicUUID,
                                          std::span<const std::uint8_t> data) {
    if (data.size() > BluetoothPage::kMaxValue) return "longer than a value";
    return page_.Write(p.address, characteristicUUID, data) ? nullptr : "the browser's write queue is full";
}

void WebBluetoothRadio::Overdue(double now) {
    for (auto& p : peripherals()) {
        // Only links still connecting can be overdue, and a deadline equal to now has not passed
        // yet.
        if (p->state != Peripheral::State::Connecting || now <= p->deadline) continue;
        // The browser's attempt is cancelled as well, since it could otherwise still complete
        // after the core has given the link up.
        page_.Disconnect(p->address);
        Lose(*p, "the browser did not connect it in time");
    }
}

void WebBluetoothRadio::Poll(double) {
    BluetoothPage::Event e;
    // Each answer pays for what it reports; the rest waits in the page for the next frame.
    while (Budget() > 0 && page_.Next(e)) {
        Take();
        // The event's text and bytes are valid only until the next call of Next, so each event is
        // dealt with before another is fetched.
        Handle(e);
    }
    // Taking the count resets it, so a burst of losses gives one warning per poll, not one per
    // notification.
    if (const int dropped = page_.TakeDroppedCount(); dropped > 0) {
        Warn(std::to_string(dropped) + " notifications dropped: more came than the page keeps");
    }
}

// Handles events in two stages: those that need no peripheral return from the first switch, the
// rest go on to the lookup.
void WebBluetoothRadio::Handle(const BluetoothPage::Event& e) {
    using E = BluetoothPage::Event;
    switch (e.kind) {
        case E::Availability:
            bluetoothOn_ = e.first == "on";
            Log(bluetoothOn_ ? "Bluetooth is available" : "Bluetooth is off");
            return;
        case E::Note:
            Warn(engine::Printable(e.first));
            return;
        case E::Discovered:
            if (e.address.empty() || e.address.size() > kMaxAddress) return;
            // The table stops growing at 256 addresses, but known ones can still change their
            // name. A device beyond that is reported all the same, only its name is not remembered
            // for NewPeripheral.
            if (names_.size() < kMaxNames || names_.count(e.address)) names_[std::string(e.address)] = std::string(e.first);
            PeripheralFound(e.address, e.first, e.rssi, {});
            return;
        default:
            break;
    }
    // Held while its handlers run: one may connect again and so change the table.
    std::shared_ptr<Peripheral> held;
    for (auto& p : peripherals()) {
        if (p->address == e.address && p->state != Peripheral::State::Closed) held = p;
    }
    if (!held) return;  // a device the face has let go of
    Peripheral& p = *held;
    const bool connected = p.state == Peripheral::State::Connected;
    switch (e.kind) {
        case E::Connected:
            // A repeated Connected event is ignored, so the link is not brought up twice.
            if (!connected) LinkUp(p);
            break;
        case E::Service:
            if (connected) ServiceFound(p, e.first);
            break;
        case E::Characteristic:
            if (connected) CharacteristicFound(p, e.first, e.second);
            break;
        case E::NotifyState:
            if (connected) NotificationStateChanged(p, e.first, e.second);
            break;
        case E::Notify:
            if (!connected) break;
            if (e.tooLong) {
                Warn(p.address + ": a notification longer than " + std::to_string(BluetoothPage::kMaxValue) + " bytes, dropped");
                break;
            }
            ValueNotified(p, e.first, e.value);
            break;
        case E::Disconnected:
        // Not limited to connected links, because an attempt can also fail while it is still
        // connecting.
        case E::Failed:
            Lose(p, engine::Printable(e.first));
            break;
        default:
            break;
    }
}

}  // namespace platform::radio::web
