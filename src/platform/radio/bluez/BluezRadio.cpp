#include "platform/radio/bluez/BluezRadio.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "engine/Log.h"
#include "engine/DongleProtocol.h"

namespace platform::radio::bluez {
namespace {

constexpr const char* kBluez = "org.bluez";
constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kAdapter1 = "org.bluez.Adapter1";
constexpr const char* kDevice1 = "org.bluez.Device1";
constexpr const char* kService1 = "org.bluez.GattService1";
constexpr const char* kCharacteristic1 = "org.bluez.GattCharacteristic1";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr std::size_t kMaxObjects = 4096;  // a bus that announces more is not believed
constexpr std::size_t kMaxBusMessagesPerDelivery = 4096;

std::function<double()> SteadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

void Log(const std::string& message) { engine::Debug::Log("BlueZ radio: " + message); }
void Warn(const std::string& message) { engine::Debug::LogWarning("BlueZ radio: " + message); }

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool ValidAddress(std::string_view a) {
    if (a.size() != 17) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 3 == 2 ? a[i] != ':' : !std::isxdigit(static_cast<unsigned char>(a[i]))) return false;
    }
    return true;
}

bool ValidUUID(std::string_view u) {
    if (u.size() != 36) return false;
    for (std::size_t i = 0; i < u.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? u[i] != '-' : !std::isxdigit(static_cast<unsigned char>(u[i]))) return false;
    }
    return true;
}

bool PrintableName(std::string_view name) {
    if (name.empty() || name.size() > 248) return false;  // 248: the longest name a device may have
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// The value of key when it is there and of type T; a value of another type names itself in bad.
template <class T>
bool Get(const std::map<std::string, sdbus::Variant>& p, const char* key, T& out, std::string& bad) {
    auto it = p.find(key);
    if (it == p.end()) return false;
    if (!it->second.containsValueOfType<T>()) {
        if (!bad.empty()) bad += ", ";
        bad += std::string(key) + " is '" + it->second.peekValueType() + "'";
        return false;
    }
    out = it->second.get<T>();
    return true;
}

std::string ErrorText(const sdbus::Error& e) {
    std::string text = e.getName();
    if (!e.getMessage().empty()) text += " (" + e.getMessage() + ")";
    return text;
}

}  // namespace

std::unique_ptr<BluezRadio> MakeBluezRadio(const BluezOptions& options) { return std::make_unique<BluezRadio>(options); }

BluezRadio::BluezRadio(BluezOptions options)
    : options_(std::move(options)), clock_(options_.clock ? options_.clock : SteadyClock()) {
    if (options_.maxCallsPerDelivery == 0) options_.maxCallsPerDelivery = 1;
    if (options_.maxWritesInFlight == 0) options_.maxWritesInFlight = 1;
}

BluezRadio::~BluezRadio() {
    // bluetoothd keeps a link up after its client has gone; the dongle should not stay taken.
    for (auto& p : peripherals_) {
        if (p->state == Peripheral::State::Closed || !connection_) continue;
        try {
            sdbus::IProxy& proxy = ProxyFor(kBluez, p->path);
            proxy.callMethod(proxy.createMethodCall(kDevice1, "Disconnect"), [](sdbus::MethodReply&, const sdbus::Error*) {}, 0);
        } catch (const sdbus::Error&) {
        }
    }
    proxies_.clear();
    busProxies_.clear();
    matches_.clear();
    connection_.reset();
}

void BluezRadio::DropInput(const std::string& what) {
    ++droppedInputs_;
    const double now = Now();
    if (now < nextDropLog_) {
        ++droppedSinceLog_;
        return;
    }
    std::string line = "dropped from the bus: " + what;
    if (droppedSinceLog_ > 0) line += " (and " + std::to_string(droppedSinceLog_) + " more since the last such line)";
    Warn(line);
    droppedSinceLog_ = 0;
    nextDropLog_ = now + 1.0;
}

// ---- calls ---------------------------------------------------------------------------------

sdbus::IProxy& BluezRadio::ProxyFor(const std::string& destination, const std::string& path) {
    // Keyed by path alone for bluetoothd, so the packet path looks its proxy up without a copy.
    auto& proxies = destination == kBluez ? proxies_ : busProxies_;
    auto it = proxies.find(path);
    if (it == proxies.end()) it = proxies.emplace(path, sdbus::createProxy(*connection_, destination, path)).first;
    return *it->second;
}

void BluezRadio::Call(const std::string& destination, const std::string& path, const char* interface, const char* method,
                      const std::function<void(sdbus::MethodCall&)>& fill, Reply done, double timeoutSeconds) {
    if (!connection_) return;
    const std::uint64_t epoch = epoch_;
    try {
        sdbus::IProxy& proxy = ProxyFor(destination, path);
        sdbus::MethodCall call = proxy.createMethodCall(interface, method);
        if (fill) fill(call);
        proxy.callMethod(
            call,
            [this, epoch, done](sdbus::MethodReply& reply, const sdbus::Error* error) {
                if (epoch != epoch_ || !done) return;  // asked of a bluetoothd that has gone since
                try {
                    done(error ? nullptr : &reply, error);
                } catch (const sdbus::Error& e) {
                    DropInput(std::string("the answer to a call is not what BlueZ sends: ") + ErrorText(e));
                }
            },
            static_cast<std::uint64_t>(timeoutSeconds * 1e6));
    } catch (const sdbus::Error& e) {
        const sdbus::Error copy = e;
        Warn(std::string("cannot call ") + method + " on " + path + ": " + ErrorText(e));
        if (done) Queue([this, epoch, done, copy] {
            if (epoch == epoch_) done(nullptr, &copy);
        });
    }
}

// ---- delivery ------------------------------------------------------------------------------

void BluezRadio::DeliverMessages() {
    lastDeliveryCalls_ = 0;
    if (paused_) return;  // held on the bus until the face takes messages again
    const double now = Now();
    std::size_t& budget = budget_;
    budget = options_.maxCallsPerDelivery;
    AdvanceRestart(now);
    for (auto& p : peripherals_) {
        if (p->state == Peripheral::State::Connecting && now > p->deadline) {
            Call(kBluez, p->path, kDevice1, "Disconnect", nullptr, nullptr);  // cancels the attempt
            Lose(*p, "Connect was not answered in time");
        }
    }
    auto drain = [&] {
        while (!queue_.empty() && budget > 0 && !paused_) {
            auto call = std::move(queue_.front());
            queue_.pop_front();
            --budget;
            call();
        }
    };
    drain();
    for (std::size_t n = 0; connection_ && n < kMaxBusMessagesPerDelivery && budget > 0 && queue_.empty() && !paused_;
         ++n) {
        bool processed = false;
        try {
            processed = connection_->processPendingRequest();
        } catch (const sdbus::Error& e) {
            Warn("the bus connection failed: " + ErrorText(e));
            LoseBluetoothd("the bus connection failed");
            matches_.clear();
            proxies_.clear();
    busProxies_.clear();
            connection_.reset();
            break;
        }
        drain();
        if (!processed) break;
    }
    std::erase_if(peripherals_, [](const auto& p) { return p->state == Peripheral::State::Closed; });
    lastDeliveryCalls_ = options_.maxCallsPerDelivery - budget;
    budget = 0;  // outside a delivery every handler call waits in the queue
}

// ---- what bluetoothd says -------------------------------------------------------------------

void BluezRadio::OnNameOwnerChanged(sdbus::Message& m) {
    if (m.getSender() != kBus) return;
    std::string name, oldOwner, newOwner;
    try {
        m >> name >> oldOwner >> newOwner;
    } catch (const sdbus::Error&) {
        return;
    }
    if (name != kBluez) return;
    if (!owner_.empty() && oldOwner == owner_) LoseBluetoothd("bluetoothd left the bus");
    if (!newOwner.empty() && newOwner != owner_) {
        Log("bluetoothd is on the bus (" + newOwner + ")");
        owner_ = newOwner;
        ++epoch_;
        ReadObjects();
    }
}

void BluezRadio::LoseBluetoothd(const std::string& why) {
    if (owner_.empty() && adapters_.empty() && devices_.empty()) return;
    Warn(why + "; every connection is closed");
    owner_.clear();
    ++epoch_;
    for (auto& p : peripherals_) Lose(*p, why);
    adapters_.clear();
    devices_.clear();
    services_.clear();
    characteristics_.clear();
    adapter_.clear();
    objectsRead_ = false;
    discovering_ = false;
    discoveryCalled_ = false;
    writes_.clear();
    writesInFlight_ = 0;
    proxies_.clear();
    busProxies_.clear();
    if (initializing_) Finish(false, "Bluetooth is not available: " + why);
}

void BluezRadio::ReadObjects() {
    Call(kBluez, "/", kObjectManager, "GetManagedObjects", nullptr, [this](sdbus::MethodReply* reply, const sdbus::Error* e) {
        if (!reply) {
            Warn("cannot read bluetoothd's objects: " + ErrorText(*e));
            if (initializing_) Finish(false, "Bluetooth is not available: " + ErrorText(*e));
            return;
        }
        OnObjects(*reply);
    });
}

void BluezRadio::OnObjects(sdbus::MethodReply& reply) {
    if (owner_.empty()) owner_ = reply.getSender();
    std::map<sdbus::ObjectPath, std::map<std::string, Properties>> objects;
    try {
        reply >> objects;
    } catch (const sdbus::Error& e) {
        DropInput("GetManagedObjects answered with something else: " + ErrorText(e));
        if (initializing_) Finish(false, "Bluetooth is not available: bluetoothd's objects cannot be read");
        return;
    }
    // Adapters before devices before services before characteristics: each refers to the one before.
    for (const char* kind : {kAdapter1, kDevice1, kService1, kCharacteristic1}) {
        for (const auto& [path, interfaces] : objects) {
            auto it = interfaces.find(kind);
            if (it != interfaces.end()) AddInterfaces(path, {{it->first, it->second}});
        }
    }
    objectsRead_ = true;
    ChooseAdapter();
    if (initializing_) {
        Finish(true, {});
    } else if (scanning_ && restart_.empty()) {
        StartDiscovery();  // bluetoothd came back during a search
    }
}

void BluezRadio::Finish(bool ok, const std::string& error) {
    initializing_ = false;
    auto onInitialized = std::move(onInitialized_);
    auto onError = std::move(onError_);
    std::string message = error;
    if (ok && adapter_.empty()) {
        message = options_.adapter.empty() ? "Bluetooth is not available: there is no Bluetooth adapter"
                                           : "Bluetooth is not available: there is no adapter " + options_.adapter;
        ok = false;
    }
    if (ok && !adapters_[adapter_].powered) {
        message = std::string(engine::radio_status::kBluetoothNotEnabled);
        ok = false;
    }
    if (!ok) {
        Warn(message);
        if (onError) Queue([h = std::move(onError), message] { h(message); });
        return;
    }
    initialized_ = true;
    if (onInitialized) Queue(std::move(onInitialized));
}

void BluezRadio::ChooseAdapter() {
    if (!adapter_.empty() && adapters_.count(adapter_)) return;
    adapter_.clear();
    for (const auto& [path, a] : adapters_) {
        if (!options_.adapter.empty() && path != "/org/bluez/" + options_.adapter) continue;
        adapter_ = path;
        Log("using the adapter " + path);
        return;
    }
}

void BluezRadio::OnSignal(sdbus::Message& m) {
    if (owner_.empty() || m.getSender() != owner_) return;  // not bluetoothd's: not ours to hear
    const std::string member = m.getMemberName(), path = m.getPath();
    try {
        if (member == "InterfacesAdded") {
            sdbus::ObjectPath object;
            std::map<std::string, Properties> interfaces;
            m >> object >> interfaces;
            AddInterfaces(object, interfaces);
        } else if (member == "InterfacesRemoved") {
            sdbus::ObjectPath object;
            std::vector<std::string> interfaces;
            m >> object >> interfaces;
            RemoveInterfaces(object, interfaces);
        } else if (member == "PropertiesChanged") {
            std::string interface;
            Properties changed;
            std::vector<std::string> invalidated;
            m >> interface >> changed >> invalidated;
            ChangeProperties(path, interface, changed, invalidated);
        }
    } catch (const sdbus::Error& e) {
        DropInput(member + " at " + path + " is not what BlueZ sends: " + ErrorText(e));
    }
}

void BluezRadio::AddInterfaces(const std::string& path, const std::map<std::string, Properties>& interfaces) {
    if (!StartsWith(path, "/org/bluez/")) return;
    if (adapters_.size() + devices_.size() + services_.size() + characteristics_.size() >= kMaxObjects) {
        DropInput("more than " + std::to_string(kMaxObjects) + " objects; " + path + " is not followed");
        return;
    }
    std::string bad;
    for (const auto& [interface, p] : interfaces) {
        if (interface == kAdapter1) {
            const bool had = !adapter_.empty();
            UpdateAdapter(path, adapters_[path], p);
            ChooseAdapter();
            // An adapter plugged in during a search: the search goes on there.
            if (!had && !adapter_.empty() && objectsRead_ && scanning_ && restart_.empty()) StartDiscovery();
        } else if (interface == kDevice1) {
            Device d;
            std::string adapter;
            sdbus::ObjectPath adapterPath;
            if (Get(p, "Adapter", adapterPath, bad)) adapter = adapterPath;
            if (adapter.empty()) adapter = path.substr(0, path.rfind('/'));
            d.adapter = adapter;
            if (!Get(p, "Address", d.address, bad) || !ValidAddress(d.address)) {
                DropInput("device " + path + " without a valid Address" + (bad.empty() ? "" : ": " + bad));
                continue;
            }
            d.address = [&] {
                std::string a = d.address;
                for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                return a;
            }();
            auto& slot = devices_[path];
            slot = std::move(d);
            UpdateDevice(path, slot, p, true);
        } else if (interface == kService1) {
            Service s;
            sdbus::ObjectPath device;
            if (!Get(p, "UUID", s.uuid, bad) || !ValidUUID(s.uuid) || !Get(p, "Device", device, bad) ||
                !devices_.count(device)) {
                DropInput("service " + path + " without a valid UUID and Device" + (bad.empty() ? "" : ": " + bad));
                continue;
            }
            s.uuid = Lower(s.uuid);
            s.device = device;
            services_[path] = std::move(s);
        } else if (interface == kCharacteristic1) {
            Characteristic c;
            sdbus::ObjectPath service;
            if (!Get(p, "UUID", c.uuid, bad) || !ValidUUID(c.uuid) || !Get(p, "Service", service, bad) ||
                !services_.count(service)) {
                DropInput("characteristic " + path + " without a valid UUID and Service" + (bad.empty() ? "" : ": " + bad));
                continue;
            }
            c.uuid = Lower(c.uuid);
            c.service = service;
            characteristics_[path] = std::move(c);
        }
    }
}

void BluezRadio::RemoveInterfaces(const std::string& path, const std::vector<std::string>& interfaces) {
    for (const auto& interface : interfaces) {
        if (interface == kAdapter1 && adapters_.erase(path)) {
            const bool ours = path == adapter_;
            // Everything under the adapter goes with it.
            const std::string prefix = path + "/";
            for (auto it = devices_.begin(); it != devices_.end();) {
                if (StartsWith(it->first, prefix)) {
                    const std::string device = it->first;
                    it = devices_.erase(it);
                    DeviceChanged(device);
                } else {
                    ++it;
                }
            }
            std::erase_if(services_, [&](const auto& s) { return StartsWith(s.first, prefix); });
            std::erase_if(characteristics_, [&](const auto& c) { return StartsWith(c.first, prefix); });
            if (ours) {
                Warn("the adapter " + path + " was removed");
                adapter_.clear();
                discovering_ = false;
                discoveryCalled_ = false;
                ChooseAdapter();
                if (scanning_ && !adapter_.empty() && restart_.empty()) StartDiscovery();
            }
        } else if (interface == kDevice1 && devices_.erase(path)) {
            DeviceChanged(path);
        } else if (interface == kService1) {
            services_.erase(path);
        } else if (interface == kCharacteristic1) {
            characteristics_.erase(path);
        }
    }
}

void BluezRadio::ChangeProperties(const std::string& path, const std::string& interface, const Properties& changed,
                                  const std::vector<std::string>&) {
    if (interface == kAdapter1) {
        auto it = adapters_.find(path);
        if (it == adapters_.end()) return DropInput("adapter properties of the unknown object " + path);
        UpdateAdapter(path, it->second, changed);
    } else if (interface == kDevice1) {
        auto it = devices_.find(path);
        if (it == devices_.end()) return DropInput("device properties of the unknown object " + path);
        UpdateDevice(path, it->second, changed, false);
    } else if (interface == kCharacteristic1) {
        auto v = changed.find("Value");
        if (v == changed.end()) return;
        if (!characteristics_.count(path)) return DropInput("a value of the unknown characteristic " + path);
        OnValue(path, v->second);
    }
}

void BluezRadio::UpdateAdapter(const std::string& path, Adapter& a, const Properties& p) {
    std::string bad;
    bool powered = a.powered, discovering = a.discovering;
    Get(p, "Powered", powered, bad);
    Get(p, "Discovering", discovering, bad);
    if (!bad.empty()) DropInput("adapter " + path + ": " + bad);
    if (powered != a.powered && path == adapter_) Log(std::string("Bluetooth is ") + (powered ? "on" : "off"));
    const bool stopped = a.discovering && !discovering;
    a.powered = powered;
    a.discovering = discovering;
    if (path != adapter_) return;
    if (!powered) {
        discovering_ = false;
        discoveryCalled_ = false;
    }
    // Discovery ended under us (another program, a power cut): the search is over.
    if (stopped && scanning_ && restart_.empty() && !discoveryCalled_) scanning_ = false;
}

void BluezRadio::UpdateDevice(const std::string& path, Device& d, const Properties& p, bool added) {
    std::string bad, name, alias;
    bool report = added;
    if (Get(p, "Name", name, bad)) {
        if (PrintableName(name)) {
            report = true;
            d.name = name;
        } else {
            bad += std::string(bad.empty() ? "" : ", ") + "Name is not printable";
        }
    } else if (d.name.empty() && Get(p, "Alias", alias, bad) && PrintableName(alias) && alias != d.address) {
        d.name = alias;
        report = true;
    }
    std::int16_t rssi = 0;
    if (Get(p, "RSSI", rssi, bad)) {
        d.rssi = rssi;
        report = true;
    }
    std::map<std::uint16_t, sdbus::Variant> manufacturer;
    if (Get(p, "ManufacturerData", manufacturer, bad)) {
        d.advertisingData.clear();
        for (const auto& [company, value] : manufacturer) {
            if (!value.containsValueOfType<std::vector<std::uint8_t>>()) {
                bad += (bad.empty() ? "" : ", ") + std::string("ManufacturerData holds '") + value.peekValueType() + "'";
                continue;
            }
            const auto bytes = value.get<std::vector<std::uint8_t>>();
            if (bytes.size() > 252) continue;  // more than one AD structure can hold
            d.advertisingData.push_back(static_cast<std::uint8_t>(bytes.size() + 3));
            d.advertisingData.push_back(0xFF);
            d.advertisingData.push_back(static_cast<std::uint8_t>(company));
            d.advertisingData.push_back(static_cast<std::uint8_t>(company >> 8));
            d.advertisingData.insert(d.advertisingData.end(), bytes.begin(), bytes.end());
        }
        report = true;
    }
    std::map<std::string, sdbus::Variant> serviceData;
    if (Get(p, "ServiceData", serviceData, bad)) report = true;
    bool connected = d.connected, resolved = d.servicesResolved;
    const bool connectedChanged = Get(p, "Connected", connected, bad);
    const bool resolvedChanged = Get(p, "ServicesResolved", resolved, bad);
    if (!bad.empty()) DropInput("device " + path + ": " + bad);
    d.connected = connected;
    d.servicesResolved = resolved;
    if (connectedChanged || resolvedChanged) DeviceChanged(path);
    if (report && scanning_ && discovering_ && d.adapter == adapter_) Report(path, d);
}

void BluezRadio::Report(const std::string&, const Device& d) {
    if (d.name.empty()) return;  // nothing the list could show
    if (discovered_) Queue([h = discovered_, a = d.address, n = d.name] { h(a, n); });
    if (advertising_) {
        Queue([h = advertising_, a = d.address, n = d.name, r = d.rssi, ad = d.advertisingData] { h(a, n, r, ad); });
    }
}

void BluezRadio::OnValue(const std::string& path, const sdbus::Variant& value) {
    if (!value.containsValueOfType<std::vector<std::uint8_t>>()) {
        return DropInput("a value of " + path + " is '" + value.peekValueType() + "', not bytes");
    }
    const Characteristic& c = characteristics_[path];
    if (!c.onValue) return;  // not subscribed: a radio passes nothing on
    auto s = services_.find(c.service);
    if (s == services_.end()) return;
    Peripheral* p = FindByPath(s->second.device);
    if (!p || p->state != Peripheral::State::Connected) return;
    auto bytes = value.get<std::vector<std::uint8_t>>();
    if (bytes.size() > kMaxValue) {
        return DropInput("a value of " + std::to_string(bytes.size()) + " bytes from " + path + ", over the " +
                         std::to_string(kMaxValue) + " a characteristic carries");
    }
    // Nothing is waiting before it: straight to the face, without a copy in the queue.
    if (queue_.empty() && budget_ > 0 && !paused_) {
        --budget_;
        std::shared_ptr<ValueHandler> h = c.onValue;
        if (*h) (*h)(p->address, c.uuid, bytes);
        return;
    }
    Queue([h = c.onValue, a = p->address, u = c.uuid, b = std::move(bytes)] {
        if (*h) (*h)(a, u, b);
    });
}

// ---- peripherals ----------------------------------------------------------------------------

BluezRadio::Peripheral* BluezRadio::Find(std::string_view address, bool connectedOnly) {
    for (auto& p : peripherals_) {
        if (p->state == Peripheral::State::Closed || p->address != address) continue;
        if (connectedOnly && p->state != Peripheral::State::Connected) continue;
        return p.get();
    }
    return nullptr;
}

BluezRadio::Peripheral* BluezRadio::FindByPath(const std::string& path) {
    for (auto& p : peripherals_) {
        if (p->state != Peripheral::State::Closed && p->path == path) return p.get();
    }
    return nullptr;
}

void BluezRadio::DeviceChanged(const std::string& path) {
    Peripheral* p = FindByPath(path);
    if (!p) return;
    auto it = devices_.find(path);
    if (it == devices_.end()) return Lose(*p, "the device is gone");
    const Device& d = it->second;
    if (p->state == Peripheral::State::Connecting && d.connected) {
        p->state = Peripheral::State::Connected;
        Log("connected to " + p->address);
        if (p->onConnected) Queue([h = p->onConnected, a = p->address] { h(a); });
    } else if (p->state == Peripheral::State::Connected && !d.connected) {
        return Lose(*p, "the link dropped");
    }
    if (p->state == Peripheral::State::Connected && d.servicesResolved && !p->servicesReported) ReportServices(*p);
}

void BluezRadio::ReportServices(Peripheral& p) {
    p.servicesReported = true;
    PumpWrites();  // what the face wrote while the services were being resolved
    for (const auto& [servicePath, s] : services_) {
        if (s.device != p.path) continue;
        if (p.onService) Queue([h = p.onService, a = p.address, u = s.uuid] { h(a, u); });
        for (const auto& [path, c] : characteristics_) {
            if (c.service != servicePath) continue;
            if (p.onCharacteristic) Queue([h = p.onCharacteristic, a = p.address, su = s.uuid, cu = c.uuid] { h(a, su, cu); });
        }
    }
}

void BluezRadio::Lose(Peripheral& p, const std::string& why) {
    if (p.state == Peripheral::State::Closed) return;
    const bool wasConnected = p.state == Peripheral::State::Connected;
    Warn(p.address + ": " + why + "; the link is closed");
    p.state = Peripheral::State::Closed;
    for (auto& [path, c] : characteristics_) {
        auto s = services_.find(c.service);
        if (s != services_.end() && s->second.device == p.path) c.onValue.reset();
    }
    const std::string a = p.address;
    if (wasConnected) {
        if (p.onDisconnected) Queue([a, h = std::move(p.onDisconnected)] { h(a); });
    } else if (p.onFailedToConnect) {
        Queue(std::move(p.onFailedToConnect));
    }
}

const BluezRadio::Characteristic* BluezRadio::FindCharacteristic(std::string_view address, std::string_view serviceUUID,
                                                                 std::string_view characteristicUUID, const std::string** path) {
    Peripheral* p = Find(address, true);
    if (!p) return nullptr;
    for (const auto& [cp, c] : characteristics_) {
        auto s = services_.find(c.service);
        if (s == services_.end() || s->second.device != p->path) continue;
        if (!engine::dongle::SameUUID(c.uuid, characteristicUUID) || !engine::dongle::SameUUID(s->second.uuid, serviceUUID)) continue;
        if (path) *path = &cp;
        return &c;
    }
    return nullptr;
}

void BluezRadio::PumpWrites() {
    while (!writes_.empty() && writesInFlight_ < options_.maxWritesInFlight && connection_) {
        PendingWrite& front = writes_.front();
        if (front.path.empty()) {
            // Written before bluetoothd had resolved the dongle's services: it waits for them.
            Peripheral* p = Find(front.address, true);
            if (p && !p->servicesReported) return;
            const std::string* path = nullptr;
            if (p && FindCharacteristic(front.address, front.service, front.characteristic, &path)) front.path = *path;
            if (front.path.empty()) {
                if (droppedWrites_++ % 1000 == 0) {
                    Warn("write to '" + front.address + "' dropped: " + (p ? "no such characteristic" : "not connected"));
                }
                writes_.pop_front();
                continue;
            }
        }
        PendingWrite w = std::move(front);
        writes_.pop_front();
        SendWrite(w.path, w.data);
    }
}

void BluezRadio::SendWrite(const std::string& path, std::span<const std::uint8_t> data) {
    // A write of the kind "command": without response from the dongle.
    static const std::map<std::string, sdbus::Variant> kCommand{{"type", sdbus::Variant(std::string("command"))}};
    if (!connection_) return;
    writeBuffer_.assign(data.begin(), data.end());
    ++writesInFlight_;
    Call(kBluez, path, kCharacteristic1, "WriteValue", [this](sdbus::MethodCall& call) { call << writeBuffer_ << kCommand; },
         [this](sdbus::MethodReply*, const sdbus::Error* e) {
             if (writesInFlight_ > 0) --writesInFlight_;
             if (e && droppedWrites_++ % 1000 == 0) Warn("a write failed: " + ErrorText(*e));
             PumpWrites();
         });
}

// ---- searching ------------------------------------------------------------------------------

void BluezRadio::SetPowered(bool on) {
    if (adapter_.empty()) {
        Warn(std::string("cannot turn Bluetooth ") + (on ? "on" : "off") + ": there is no adapter");
        return;
    }
    Call(kBluez, adapter_, kProperties, "Set",
         [&](sdbus::MethodCall& call) { call << std::string(kAdapter1) << std::string("Powered") << sdbus::Variant(on); },
         [on](sdbus::MethodReply*, const sdbus::Error* e) {
             if (e) Warn(std::string("Bluetooth could not be turned ") + (on ? "on" : "off") + ": " + ErrorText(*e));
         });
}

void BluezRadio::StartDiscovery() {
    if (adapter_.empty()) return;
    discoveryCalled_ = true;
    // Devices appear before StartDiscovery is answered; they count from now.
    if (restart_.empty()) discovering_ = true;
    const std::vector<std::string> uuids = filterUUIDs_;
    Call(kBluez, adapter_, kAdapter1, "SetDiscoveryFilter",
         [&](sdbus::MethodCall& call) {
             std::map<std::string, sdbus::Variant> filter{{"Transport", sdbus::Variant(std::string("le"))},
                                                          {"DuplicateData", sdbus::Variant(true)}};
             if (!uuids.empty()) filter.emplace("UUIDs", sdbus::Variant(uuids));
             call << filter;
         },
         [](sdbus::MethodReply*, const sdbus::Error* e) {
             if (e) Warn("the discovery filter was refused: " + ErrorText(*e));
         });
    Call(kBluez, adapter_, kAdapter1, "StartDiscovery", nullptr, [this](sdbus::MethodReply*, const sdbus::Error* e) {
        discoveryCalled_ = false;
        if (!scanning_) return;
        if (e && e->getName() != "org.bluez.Error.InProgress") {
            Warn("discovery did not start: " + ErrorText(*e));
            scanning_ = false;
            discovering_ = false;
            if (status_) Queue([h = status_] { h(engine::radio_status::kScanFailed); });
            return;
        }
        if (e) Log("discovery was already running");
        if (restart_.empty()) discovering_ = true;
    });
}

void BluezRadio::StopDiscovery() {
    discovering_ = false;
    discoveryCalled_ = false;
    if (adapter_.empty() || !adapters_[adapter_].discovering) return;
    Call(kBluez, adapter_, kAdapter1, "StopDiscovery", nullptr, [](sdbus::MethodReply*, const sdbus::Error* e) {
        if (e) Log("StopDiscovery: " + ErrorText(*e));
    });
}

void BluezRadio::AdvanceRestart(double now) {
    std::size_t done = 0;
    while (done < restart_.size() && restart_[done].time <= now) {
        const std::string_view status = restart_[done].status;
        if (status == engine::radio_status::kStoppingScan) StopDiscovery();
        if (status == engine::radio_status::kDisablingBluetooth) SetPowered(false);
        if (status == engine::radio_status::kEnablingBluetooth) SetPowered(true);
        if (status == engine::radio_status::kStartingDiscovery) StartDiscovery();
        if (status == engine::radio_status::kStartingSearch) discovering_ = true;
        if (status_) Queue([h = status_, s = std::string(status)] { h(s); });
        ++done;
    }
    restart_.erase(restart_.begin(), restart_.begin() + static_cast<std::ptrdiff_t>(done));
}

// ---- the plug-in's calls --------------------------------------------------------------------

void BluezRadio::Initialize(bool, bool, Action onInitialized, ErrorHandler onError) {
    onInitialized_ = std::move(onInitialized);
    onError_ = std::move(onError);
    initializing_ = true;
    if (!connection_) {
        const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        const std::string address = !options_.busAddress.empty() ? options_.busAddress : env ? env : "";
        try {
            connection_ = address.empty() ? sdbus::createSystemBusConnection()
                                          : sdbus::createSessionBusConnectionWithAddress(address);
            auto onSignal = [this](sdbus::Message& m) { OnSignal(m); };
            matches_.push_back((connection_->addMatch(
                "type='signal',interface='org.freedesktop.DBus.ObjectManager'", onSignal)));
            matches_.push_back((connection_->addMatch(
                "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                "path_namespace='/org/bluez'",
                onSignal)));
            matches_.push_back((connection_->addMatch(
                "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.bluez'",
                [this](sdbus::Message& m) { OnNameOwnerChanged(m); })));
        } catch (const sdbus::Error& e) {
            matches_.clear();
            connection_.reset();
            Finish(false, "Bluetooth is not available: the bus " + (address.empty() ? std::string("(system)") : address) +
                              " cannot be reached: " + ErrorText(e));
            return;
        }
    }
    if (objectsRead_ && !owner_.empty()) return Finish(true, {});
    Call(kBus, "/org/freedesktop/DBus", kBus, "GetNameOwner",
         [](sdbus::MethodCall& call) { call << std::string(kBluez); },
         [this](sdbus::MethodReply* reply, const sdbus::Error* e) {
             if (!reply) {
                 const bool absent = e->getName() == "org.freedesktop.DBus.Error.NameHasNoOwner";
                 Finish(false, "Bluetooth is not available: " +
                                   (absent ? std::string("bluetoothd is not running (no org.bluez on the bus)")
                                           : ErrorText(*e)));
                 return;
             }
             std::string owner;
             *reply >> owner;
             owner_ = owner;
             ReadObjects();
         });
}

void BluezRadio::DeInitialize(Action onDeInitialized) {
    StopScan();
    for (auto& p : peripherals_) {
        if (p->state != Peripheral::State::Closed && !p->path.empty()) {
            Call(kBluez, p->path, kDevice1, "Disconnect", nullptr, nullptr);
        }
        p->state = Peripheral::State::Closed;
    }
    initialized_ = false;
    initializing_ = false;
    if (onDeInitialized) Queue(std::move(onDeInitialized));
}

bool BluezRadio::IsBluetoothEnabled() {
    auto it = adapters_.find(adapter_);
    return it != adapters_.end() && it->second.powered;
}

void BluezRadio::EnableBluetooth(bool enable) {
    StopScan();
    SetPowered(enable);
}

void BluezRadio::RetrieveListOfPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler onDiscovered) {
    if (!onDiscovered) return;
    for (auto& p : peripherals_) {
        if (p->state != Peripheral::State::Connected) continue;
        auto d = devices_.find(p->path);
        Queue([h = onDiscovered, a = p->address, n = d != devices_.end() ? d->second.name : std::string()] { h(a, n); });
    }
}

void BluezRadio::ScanForPeripheralsWithServices(std::span<const std::string_view> serviceUUIDs,
                                                DiscoveryHandler onDiscovered, AdvertisingHandler onAdvertising,
                                                StatusHandler onStatus, bool, int, bool isFirstSearch) {
    discovered_ = std::move(onDiscovered);
    advertising_ = std::move(onAdvertising);
    status_ = std::move(onStatus);
    filterUUIDs_.clear();
    for (std::string_view u : serviceUUIDs) {
        if (ValidUUID(u)) filterUUIDs_.push_back(Lower(u));
    }
    restart_.clear();
    if (!isFirstSearch) {
        scanning_ = true;
        discovering_ = false;
                double t = Now();
        for (std::string_view s : engine::radio_status::kRestartSteps) {
            restart_.push_back(StatusStep{t, s});
            t += options_.restartStepTime;
        }
        return;
    }
    if (!IsBluetoothEnabled()) {
        scanning_ = false;
        if (status_) Queue([h = status_] { h(engine::radio_status::kScanFailed); });
        return;
    }
    scanning_ = true;
    StartDiscovery();
}

void BluezRadio::FlushScan(DiscoveryHandler onDiscovered) { discovered_ = std::move(onDiscovered); }

void BluezRadio::StopScan() {
    const bool restarting = !restart_.empty();
    restart_.clear();
    // A restart cut short leaves Bluetooth on, as a phone would once it settles.
    if (restarting && !IsBluetoothEnabled()) SetPowered(true);
    if (scanning_ || discovering_) StopDiscovery();
    scanning_ = false;
    discovering_ = false;
}

void BluezRadio::ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                                     CharacteristicHandler onCharacteristic, AddressHandler onDisconnected,
                                     Action onFailedToConnect) {
    std::string path;
    for (const auto& [dp, d] : devices_) {
        if (d.address == address && d.adapter == adapter_) path = dp;
    }
    if (path.empty()) {
        Warn("cannot connect to " + std::string(address) + ": no such device");
        if (onFailedToConnect) Queue(std::move(onFailedToConnect));
        return;
    }
    if (Peripheral* old = FindByPath(path)) old->state = Peripheral::State::Closed;  // replaced, as a new request does
    auto p = std::make_shared<Peripheral>();
    p->address = std::string(address);
    p->path = path;
    p->deadline = Now() + options_.connectTimeout;
    p->onConnected = std::move(onConnected);
    p->onService = std::move(onService);
    p->onCharacteristic = std::move(onCharacteristic);
    p->onDisconnected = std::move(onDisconnected);
    p->onFailedToConnect = std::move(onFailedToConnect);
    peripherals_.push_back(p);
    std::weak_ptr<Peripheral> weak = p;
    Call(kBluez, path, kDevice1, "Connect", nullptr,
         [this, weak](sdbus::MethodReply*, const sdbus::Error* e) {
             auto peripheral = weak.lock();
             if (!peripheral || peripheral->state == Peripheral::State::Closed) return;
             if (e) return Lose(*peripheral, "Connect failed: " + ErrorText(*e));
             DeviceChanged(peripheral->path);
         },
         options_.connectTimeout);
    DeviceChanged(path);  // already connected by another program: no need to wait
}

void BluezRadio::SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view serviceUUID,
                                                          std::string_view characteristicUUID,
                                                          NotificationStateHandler onNotificationState,
                                                          ValueHandler onValue) {
    const std::string* found = nullptr;
    auto* c = const_cast<Characteristic*>(FindCharacteristic(address, serviceUUID, characteristicUUID, &found));
    const std::string path = found ? *found : std::string();
    if (!c) {
        Warn("cannot subscribe to " + std::string(characteristicUUID) + " at " + std::string(address) +
             ": not connected or no such characteristic");
        return;
    }
    // Values can come before StartNotify's answer does; they are passed on from now.
    c->onValue = std::make_shared<ValueHandler>(std::move(onValue));
    auto state = std::make_shared<NotificationStateHandler>(std::move(onNotificationState));
    Call(kBluez, path, kCharacteristic1, "StartNotify", nullptr,
         [this, state, a = std::string(address), path](sdbus::MethodReply*, const sdbus::Error* e) {
             if (e && e->getName() != "org.bluez.Error.InProgress") {
                 Warn("notifications of " + path + " did not start: " + ErrorText(*e));
                 return;
             }
             if (*state) Queue([state, a] { (*state)(a, engine::radio_status::kNotificationsOn); });
         });
}

void BluezRadio::WriteCharacteristicWithoutResponse(std::string_view address, std::string_view serviceUUID,
                                                    std::string_view characteristicUUID,
                                                    std::span<const std::uint8_t> data) {
    const std::string* path = nullptr;
    Peripheral* p = Find(address, true);
    const Characteristic* c = p ? FindCharacteristic(address, serviceUUID, characteristicUUID, &path) : nullptr;
    // Before the services are resolved there is nothing to write to yet; the write waits.
    const bool early = p && !c && !p->servicesReported;
    const char* why = !p                                         ? "not connected"
                      : !c && !early                             ? "no such characteristic"
                      : data.size() > kMaxValue                  ? "longer than a value"
                      : writes_.size() >= options_.maxQueuedWrites ? "too many writes are waiting"
                                                                   : nullptr;
    if (why) {
        // A radio drops such writes; the log says so once in a while, not for every packet.
        if (droppedWrites_++ % 1000 == 0) Warn("write to '" + std::string(address) + "' dropped: " + why);
        return;
    }
    if (!early && writes_.empty() && writesInFlight_ < options_.maxWritesInFlight) return SendWrite(*path, data);
    PendingWrite w{early ? std::string() : *path, std::vector<std::uint8_t>(data.begin(), data.end()), {}, {}, {}};
    if (early) {
        w.address = std::string(address);
        w.service = std::string(serviceUUID);
        w.characteristic = std::string(characteristicUUID);
    }
    writes_.push_back(std::move(w));
    PumpWrites();
}

void BluezRadio::DisconnectPeripheral(std::string_view address, AddressHandler onDisconnected) {
    const std::string a(address);
    if (Peripheral* p = Find(address, false)) {
        const bool wasConnected = p->state == Peripheral::State::Connected;
        Call(kBluez, p->path, kDevice1, "Disconnect", nullptr, [a](sdbus::MethodReply*, const sdbus::Error* e) {
            if (e) Log("Disconnect " + a + ": " + ErrorText(*e));
        });
        p->state = Peripheral::State::Closed;
        for (auto& [path, c] : characteristics_) {
            auto s = services_.find(c.service);
            if (s != services_.end() && s->second.device == p->path) c.onValue.reset();
        }
        if (wasConnected && p->onDisconnected) Queue([a, h = std::move(p->onDisconnected)] { h(a); });
    }
    if (onDisconnected) Queue([a, h = std::move(onDisconnected)] { h(a); });
}

}  // namespace platform::radio::bluez
