#include "platform/radio/web/WebBluetoothRadio.h"

#include <algorithm>
#include <array>

#include "engine/Log.h"
#include "engine/TextLines.h"
#include "platform/radio/DongleProfile.h"

extern "C" {
int zw_bt_available();
void zw_bt_scan(int on);
void zw_bt_chooser_areas(const int* rects, int count);
void zw_bt_connect(const char* id);
void zw_bt_subscribe(const char* id, const char* uuid);
int zw_bt_write(const char* id, const char* uuid, const std::uint8_t* data, int length);
void zw_bt_disconnect(const char* id);
int zw_bt_next(int* kind, char* a, char* b, char* c, int capacity, int* number, std::uint8_t* data, int dataCapacity);
int zw_bt_dropped();
double zw_now();
}

namespace platform::radio::web {
namespace {

constexpr int kText = 256;          // a device name's longest (248) with room to spare
constexpr int kMaxValue = 512;      // the largest value a characteristic carries

enum Event : int {
    Discovered = 1, Connected = 2, Service = 3, Characteristic = 4, NotifyState = 5, Notify = 6,
    Disconnected = 7, Failed = 8, Availability = 9, Note = 11,
};

void Warn(const std::string& message) { engine::Debug::LogWarning("Web Bluetooth: " + message); }

std::function<double()> PageClock() {
    const double start = zw_now();
    return [start] { return zw_now() - start; };
}

}  // namespace

WebBluetoothRadio::WebBluetoothRadio() : WebBluetoothRadio(Options{}) {}

WebBluetoothRadio::WebBluetoothRadio(Options options)
    : options_(std::move(options)), clock_(options_.clock ? options_.clock : PageClock()), available_(zw_bt_available() != 0) {
    if (options_.maxCallsPerDelivery == 0) options_.maxCallsPerDelivery = 1;
    data_.resize(kMaxValue);
}

void WebBluetoothRadio::SetChooserAreas(const int* rects, int count) { zw_bt_chooser_areas(rects, count); }

void WebBluetoothRadio::DeliverMessages() {
    if (paused_) return;
    const double now = Now();
    std::size_t budget = options_.maxCallsPerDelivery;
    AdvanceRestart(now);
    while (!queue_.empty() && budget > 0 && !paused_) {
        auto call = std::move(queue_.front());
        queue_.pop_front();
        --budget;
        call();
    }
    while (budget > 0 && !paused_ && TakeEvent(budget)) {
    }
    for (std::size_t i = 0; i < peripherals_.size(); ++i) {
        Peripheral& p = *peripherals_[i];
        if (p.state == Peripheral::State::Connecting && now > p.deadline) {
            zw_bt_disconnect(p.address.c_str());
            Lose(p, "the dongle did not answer");
        }
    }
    if (const int dropped = zw_bt_dropped(); dropped > 0) {
        Warn(std::to_string(dropped) + " notifications dropped: more came than a frame takes");
    }
    std::erase_if(peripherals_, [](const auto& p) { return p->state == Peripheral::State::Closed; });
}

bool WebBluetoothRadio::TakeEvent(std::size_t& budget) {
    int kind = 0, number = 0;
    std::array<char, kText> a{}, b{}, c{};
    const int n = zw_bt_next(&kind, a.data(), b.data(), c.data(), kText, &number, data_.data(), kMaxValue);
    if (n == -1) return false;
    const std::string_view address(a.data()), second(b.data()), third(c.data());
    if (kind == Availability) {
        bluetoothOn_ = second == "on";
        engine::Debug::Log(bluetoothOn_ ? "Web Bluetooth: Bluetooth is available" : "Web Bluetooth: Bluetooth is off");
        return true;
    }
    if (kind == Note) {
        Warn(engine::Printable(second));
        return true;
    }
    if (kind == Discovered) {
        if (!scanning_ || !discovering_) return true;
        const std::string name(second);
        const std::string id(address);
        if (discovered_) {
            --budget;
            discovered_(id, name);
        }
        if (advertising_ && number != 0 && budget > 0 && scanning_) {
            --budget;
            advertising_(id, name, number, {});
        }
        return true;
    }
    // Hold the peripheral while its handlers run: one may connect again and so add another.
    std::shared_ptr<Peripheral> held;
    for (auto& p : peripherals_) {
        if (p->address == address && p->state != Peripheral::State::Closed) held = p;
    }
    if (!held) return true;  // a device the app let go of
    Peripheral& p = *held;
    const bool connected = p.state == Peripheral::State::Connected;
    switch (kind) {
        case Connected:
            if (connected) break;
            p.state = Peripheral::State::Connected;
            --budget;
            if (p.onConnected) p.onConnected(p.address);
            break;
        case Service:
            if (!connected) break;
            --budget;
            if (p.onService) p.onService(p.address, second);
            break;
        case Characteristic:
            if (!connected) break;
            --budget;
            if (p.onCharacteristic) p.onCharacteristic(p.address, second, third);
            break;
        case NotifyState:
            if (!connected || !SameUUID(p.subscribed, second)) break;
            --budget;
            if (auto h = p.onState; h && *h) (*h)(p.address, third);
            break;
        case Notify:
            if (!connected || !SameUUID(p.subscribed, second)) break;
            if (n < 0) {
                Warn(p.address + ": a notification longer than " + std::to_string(kMaxValue) + " bytes, dropped");
                break;
            }
            --budget;
            if (auto h = p.onValue; h && *h) (*h)(p.address, second, std::span<const std::uint8_t>(data_.data(), static_cast<std::size_t>(n)));
            break;
        case Disconnected:
        case Failed:
            Lose(p, engine::Printable(second));
            break;
        default:
            break;
    }
    return true;
}

void WebBluetoothRadio::AdvanceRestart(double now) {
    std::size_t done = 0;
    while (done < restart_.size() && restart_[done].time <= now) {
        const std::string_view status = restart_[done].status;
        if (status == "StartingSearch") {
            discovering_ = true;
            zw_bt_scan(1);
        }
        if (status_) Queue([h = status_, s = std::string(status)] { h(s); });
        ++done;
    }
    restart_.erase(restart_.begin(), restart_.begin() + static_cast<std::ptrdiff_t>(done));
}

WebBluetoothRadio::Peripheral* WebBluetoothRadio::Find(std::string_view address) {
    for (auto& p : peripherals_) {
        if (p->address == address && p->state != Peripheral::State::Closed) return p.get();
    }
    return nullptr;
}

void WebBluetoothRadio::Lose(Peripheral& p, const std::string& why) {
    if (p.state == Peripheral::State::Closed) return;
    const bool wasConnected = p.state == Peripheral::State::Connected;
    Warn(p.address + ": " + why + "; the link is closed");
    p.state = Peripheral::State::Closed;
    p.onValue.reset();
    p.onState.reset();
    const std::string a = p.address;
    if (wasConnected) {
        if (p.onDisconnected) Queue([a, h = std::move(p.onDisconnected)] { h(a); });
    } else if (p.onFailedToConnect) {
        Queue(std::move(p.onFailedToConnect));
    }
}

void WebBluetoothRadio::Initialize(bool, bool, Action onInitialized, ErrorHandler onError) {
    if (!available_) {
        if (onError) Queue([h = std::move(onError)] { h(kUnavailable); });
        return;
    }
    initialized_ = true;
    if (onInitialized) Queue(std::move(onInitialized));
}

void WebBluetoothRadio::DeInitialize(Action onDeInitialized) {
    StopScan();
    for (auto& p : peripherals_) {
        if (p->state != Peripheral::State::Closed) zw_bt_disconnect(p->address.c_str());
        p->state = Peripheral::State::Closed;
    }
    initialized_ = false;
    if (onDeInitialized) Queue(std::move(onDeInitialized));
}

void WebBluetoothRadio::EnableBluetooth(bool) {
    // The browser leaves the switch to the user; a search stops as the contract says.
    StopScan();
}

void WebBluetoothRadio::RetrieveListOfPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler onDiscovered) {
    if (!onDiscovered) return;
    for (auto& p : peripherals_) {
        if (p->state != Peripheral::State::Connected) continue;
        Queue([h = onDiscovered, a = p->address, n = p->name] { h(a, n); });
    }
}

void WebBluetoothRadio::ScanForPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler onDiscovered,
                                                       AdvertisingHandler onAdvertising, StatusHandler onStatus, bool, int,
                                                       bool isFirstSearch) {
    discovered_ = std::move(onDiscovered);
    advertising_ = std::move(onAdvertising);
    status_ = std::move(onStatus);
    restart_.clear();
    if (!available_) {
        if (status_) Queue([h = status_] { h("ScanFailed"); });
        return;
    }
    scanning_ = true;
    if (!isFirstSearch) {
        discovering_ = false;
        static constexpr const char* kSteps[] = {"StoppingScan", "DisablingBluetooth", "EnablingBluetooth",
                                                 "StartingDiscovery", "StartingSearch"};
        double t = Now();
        for (const char* s : kSteps) {
            restart_.push_back(StatusStep{t, s});
            t += options_.restartStepTime;
        }
        return;
    }
    discovering_ = true;
    zw_bt_scan(1);
}

void WebBluetoothRadio::StopScan() {
    restart_.clear();
    scanning_ = false;
    discovering_ = false;
    zw_bt_scan(0);
}

void WebBluetoothRadio::ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                                            CharacteristicHandler onCharacteristic, AddressHandler onDisconnected,
                                            Action onFailedToConnect) {
    if (address.empty() || address.size() >= static_cast<std::size_t>(kText)) {
        Warn("cannot connect to '" + engine::Printable(address) + "': not a device of this browser");
        if (onFailedToConnect) Queue(std::move(onFailedToConnect));
        return;
    }
    if (Peripheral* old = Find(address)) old->state = Peripheral::State::Closed;  // replaced, as a new request does
    auto p = std::make_shared<Peripheral>();
    p->address = std::string(address);
    p->deadline = Now() + options_.connectTimeout;
    p->onConnected = std::move(onConnected);
    p->onService = std::move(onService);
    p->onCharacteristic = std::move(onCharacteristic);
    p->onDisconnected = std::move(onDisconnected);
    p->onFailedToConnect = std::move(onFailedToConnect);
    peripherals_.push_back(std::move(p));
    zw_bt_connect(peripherals_.back()->address.c_str());
}

void WebBluetoothRadio::SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view,
                                                                 std::string_view characteristicUUID,
                                                                 NotificationStateHandler onNotificationState,
                                                                 ValueHandler onValue) {
    Peripheral* p = Find(address);
    if (!p || p->state != Peripheral::State::Connected) {
        Warn("cannot subscribe at " + engine::Printable(address) + ": not connected");
        return;
    }
    p->subscribed = std::string(characteristicUUID);
    p->onValue = std::make_shared<ValueHandler>(std::move(onValue));
    p->onState = std::make_shared<NotificationStateHandler>(std::move(onNotificationState));
    zw_bt_subscribe(p->address.c_str(), p->subscribed.c_str());
}

void WebBluetoothRadio::WriteCharacteristicWithoutResponse(std::string_view address, std::string_view,
                                                           std::string_view characteristicUUID,
                                                           std::span<const std::uint8_t> data) {
    Peripheral* p = Find(address);
    char uuid[40] = {};
    const bool fits = characteristicUUID.size() < sizeof uuid;
    if (fits) std::copy(characteristicUUID.begin(), characteristicUUID.end(), uuid);
    const bool sent = p && p->state == Peripheral::State::Connected && fits && data.size() <= static_cast<std::size_t>(kMaxValue) &&
                      zw_bt_write(p->address.c_str(), uuid, data.data(), static_cast<int>(data.size())) != 0;
    // A radio drops such writes; the log says so once in a while, not for every packet.
    if (!sent && droppedWrites_++ % 1000 == 0) {
        Warn("write to '" + engine::Printable(address) + "' dropped: " +
             (!p ? "not connected" : data.size() > static_cast<std::size_t>(kMaxValue) ? "longer than a value" : "the queue is full"));
    }
}

void WebBluetoothRadio::DisconnectPeripheral(std::string_view address, AddressHandler onDisconnected) {
    const std::string a(address);
    if (Peripheral* p = Find(address)) {
        const bool wasConnected = p->state == Peripheral::State::Connected;
        zw_bt_disconnect(p->address.c_str());
        p->state = Peripheral::State::Closed;
        if (wasConnected && p->onDisconnected) Queue([a, h = std::move(p->onDisconnected)] { h(a); });
    }
    if (onDisconnected) Queue([a, h = std::move(onDisconnected)] { h(a); });
}

}  // namespace platform::radio::web
