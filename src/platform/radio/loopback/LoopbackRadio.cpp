#include "platform/radio/loopback/LoopbackRadio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Log.h"
#include "engine/DongleProtocol.h"
#include "platform/radio/loopback/DongleDirectory.h"

namespace platform::radio::loopback {
namespace {

constexpr std::size_t kMaxProbes = 64;    // sockets looked at in one pass of the directory
constexpr std::size_t kMaxKnown = 256;
constexpr std::size_t kMaxListed = 4096;  // sockets one look considers; the directory is the user's own

std::function<double()> SteadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

void Warn(const std::string& message) { engine::Debug::LogWarning("Loopback radio: " + message); }
void Error(const std::string& message) { engine::Debug::LogError("Loopback radio: " + message); }

bool PrintableName(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

LoopbackRadio::LoopbackRadio() : LoopbackRadio(Options{}) {}

LoopbackRadio::LoopbackRadio(Options options)
    : options_(std::move(options)), clock_(options_.clock ? options_.clock : SteadyClock()),
      bluetoothOn_(options_.bluetoothOn) {
    DirectoryResult dir = OpenDongleDirectory(options_.directory);
    if (dir.path) {
        directory_ = *dir.path;
    } else {
        directoryError_ = dir.error;
        Error(dir.error);
    }
    if (options_.maxCallsPerDelivery == 0) options_.maxCallsPerDelivery = 1;
}

LoopbackRadio::~LoopbackRadio() = default;

// ---- delivery ------------------------------------------------------------------------------

void LoopbackRadio::DeliverMessages() {
    lastDeliveryCalls_ = 0;
    std::string error;
    if (paused_) {
        for (auto& p : peripherals_) {
            if (p->link && p->link->open() && !p->link->Flush(error)) Lose(*p, error, false);
        }
        return;
    }
    const double now = Now();
    std::size_t budget = options_.maxCallsPerDelivery;

    AdvanceRestart(now);
    while (!queue_.empty() && budget > 0 && !paused_) {
        auto call = std::move(queue_.front());
        queue_.pop_front();
        --budget;
        call();
    }
    LookAround(now);
    if (!paused_) ServiceProbes(now, budget);
    // Indexes, not iterators: a handler may connect and so add a peripheral.
    for (std::size_t i = 0; i < peripherals_.size() && !paused_; ++i) {
        std::shared_ptr<Peripheral> p = peripherals_[i];  // kept alive through its handlers
        ServicePeripheral(p, now, budget);
    }
    for (auto& p : peripherals_) {
        if (p->state != Peripheral::State::Closed && p->link && !p->link->Flush(error)) Lose(*p, error, false);
    }
    std::erase_if(peripherals_, [](const auto& p) { return p->state == Peripheral::State::Closed; });
    lastDeliveryCalls_ = options_.maxCallsPerDelivery - budget;
}

void LoopbackRadio::AdvanceRestart(double now) {
    std::size_t done = 0;
    while (done < restart_.size() && restart_[done].time <= now) {
        const std::string_view status = restart_[done].status;
        if (status == engine::radio_status::kDisablingBluetooth) bluetoothOn_ = false;
        if (status == engine::radio_status::kEnablingBluetooth) bluetoothOn_ = true;
        if (status == engine::radio_status::kStartingSearch) {
            discovering_ = true;
            nextLook_ = now;
        }
        if (status_) Queue([h = status_, s = std::string(status)] { h(s); });
        ++done;
    }
    restart_.erase(restart_.begin(), restart_.begin() + static_cast<std::ptrdiff_t>(done));
}

void LoopbackRadio::LookAround(double now) {
    if (!scanning_ || !discovering_ || directory_.empty() || now < nextLook_) return;
    nextLook_ = now + options_.scanInterval;
    DIR* dir = ::opendir(directory_.c_str());
    if (!dir) {
        Warn("cannot list " + directory_);
        return;
    }
    std::vector<std::string> files;
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view file = entry->d_name;
        if (EndsWith(file, kSocketSuffix) && files.size() < kMaxListed) files.emplace_back(file);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    // Sockets that are gone owe nothing; a new one of the same name starts afresh.
    std::erase_if(backOff_, [&](const auto& entry) {
        return !std::binary_search(files.begin(), files.end(), entry.first);
    });
    if (files.empty()) return;

    // Each look goes on where the last one stopped, so the probes a pass may start reach every
    // socket in turn, whatever sits early in the listing.
    const auto resume = std::upper_bound(files.begin(), files.end(), lastProbed_);
    const std::size_t first = static_cast<std::size_t>(resume - files.begin());
    // Sockets in good standing (they answered last time, or are new) come first; those that did
    // not answer share what is left, once their back-off is over.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < files.size() && probes_.size() < kMaxProbes; ++i) {
            const std::string& file = files[(first + i) % files.size()];
            const auto b = backOff_.find(file);
            if ((b == backOff_.end()) != (pass == 0)) continue;
            if (b != backOff_.end() && now < b->second.until) continue;
            const std::string path = directory_ + "/" + file;
            if (std::any_of(probes_.begin(), probes_.end(), [&](const Probe& p) { return p.path == path; })) continue;
            lastProbed_ = file;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) continue;
            std::string error;
            const int fd = ConnectTo(path, error);
            if (fd < 0) continue;  // left behind by a dongle that is gone
            auto link = std::make_unique<FrameLink>(fd);
            if (!PeerIsSameUser(fd, error)) {
                Warn(path + ": " + error);
                BackOffFrom(file, now);
                continue;
            }
            link->Send(Message::Probe());
            probes_.push_back(Probe{path, std::move(link), now + options_.probeTimeout});
        }
    }
}

void LoopbackRadio::BackOffFrom(const std::string& file, double now) {
    BackOff& b = backOff_[file];
    b.wait = b.wait <= 0 ? 2 * options_.scanInterval : std::min(2 * b.wait, options_.maxProbeBackoff);
    b.until = now + b.wait;
}

void LoopbackRadio::ServiceProbes(double now, std::size_t& budget) {
    servicingProbes_ = true;
    std::string error;
    auto fileOf = [this](const Probe& probe) { return probe.path.substr(directory_.size() + 1); };
    for (auto& probe : probes_) {
        FrameLink& link = *probe.link;
        if (!link.open()) continue;
        if (!link.Flush(error)) {
            link.Close();
            BackOffFrom(fileOf(probe), now);
            continue;
        }
        link.Receive(error);
        auto body = link.Peek(error);
        if (!body) {
            if (link.broken()) Warn(probe.path + ": " + error);
            if (link.broken() || link.peerClosed() || now > probe.deadline) {
                link.Close();
                BackOffFrom(fileOf(probe), now);
            }
            continue;
        }
        auto m = Decode(*body, error);
        if (!m || m->type != FrameType::Advertisement || !ValidAddress(m->second) || !PrintableName(m->first)) {
            Warn(probe.path + ": not an advertisement" + (m ? std::string() : ": " + error));
            link.Close();
            BackOffFrom(fileOf(probe), now);
            continue;
        }
        backOff_.erase(fileOf(probe));
        const std::string address(m->second), name(m->first);
        const int rssi = m->rssi;
        link.Close();
        if (known_.size() < kMaxKnown || known_.count(address)) known_[address] = Known{name, probe.path};
        if (!scanning_ || !discovering_ || budget == 0) continue;
        if (discovered_) {
            --budget;
            discovered_(address, name);
        }
        if (advertising_ && budget > 0 && scanning_) {
            --budget;
            advertising_(address, name, rssi, {});
        }
    }
    servicingProbes_ = false;
    std::erase_if(probes_, [](const Probe& p) { return !p.link->open(); });
}

void LoopbackRadio::ServicePeripheral(const std::shared_ptr<Peripheral>& p, double now, std::size_t& budget) {
    if (p->state == Peripheral::State::Closed || !p->link) return;
    FrameLink& link = *p->link;
    std::string error;
    if (!link.Flush(error)) {
        Lose(*p, error, false);
        return;
    }
    const std::size_t before = link.buffered();
    if (!link.Receive(error) && !error.empty()) {
        Lose(*p, error, false);
        return;
    }
    if (link.buffered() > before) p->lastHeard = now;
    while (budget > 0 && p->state != Peripheral::State::Closed) {
        auto body = link.Peek(error);
        if (!body) {
            if (link.broken()) Lose(*p, error, true);
            break;
        }
        auto m = Decode(*body, error);
        if (!m) {
            Lose(*p, error, true);
            break;
        }
        --budget;
        p->lastHeard = now;
        if (!Dispatch(*p, *m, error)) {
            Lose(*p, error, true);
            break;
        }
        if (p->link) p->link->Pop();
    }
    if (p->state == Peripheral::State::Closed) return;
    // Only once its last frame is handled does a closed socket count as the dongle going away.
    if (link.peerClosed() && !link.Peek(error) && !link.broken()) {
        Lose(*p, "the dongle went away", false);
    } else if (p->state == Peripheral::State::Connecting && now > p->deadline) {
        Lose(*p, "the dongle did not answer", false);
    } else if (p->state == Peripheral::State::Connected && options_.supervisionTimeout > 0 &&
               now - p->lastHeard > options_.supervisionTimeout) {
        char silent[96];
        std::snprintf(silent, sizeof silent, "nothing from the dongle for %.1f s (supervision time-out)",
                      now - p->lastHeard);
        Lose(*p, silent, false);
    }
}

bool LoopbackRadio::Dispatch(Peripheral& p, const Message& m, std::string& error) {
    const bool connected = p.state == Peripheral::State::Connected;
    if (connected && IsKeepAlive(m)) return true;
    switch (m.type) {
        case FrameType::Connected:
            if (connected) break;
            p.state = Peripheral::State::Connected;
            if (p.onConnected) p.onConnected(p.address);
            return true;
        case FrameType::Service:
            if (!connected) break;
            if (p.onService) p.onService(p.address, m.first);
            return true;
        case FrameType::Characteristic:
            if (!connected) break;
            if (p.onCharacteristic) p.onCharacteristic(p.address, m.first, m.second);
            return true;
        case FrameType::NotifyState:
        case FrameType::Notify: {
            if (!connected) break;
            for (auto& s : p.subscriptions) {
                if (!engine::dongle::SameUUID(s.characteristic, m.first)) continue;
                if (m.type == FrameType::Notify) {
                    std::shared_ptr<ValueHandler> h = s.onValue;
                    if (h && *h) (*h)(p.address, m.first, m.data);
                } else {
                    std::shared_ptr<NotificationStateHandler> h = s.onState;
                    if (h && *h) (*h)(p.address, m.second);
                }
                return true;
            }
            return true;  // not subscribed: a radio passes nothing on
        }
        default:
            break;
    }
    error = "unexpected " + std::string(FrameTypeName(m.type)) + " frame" + (connected ? "" : " before Connected");
    return false;
}

LoopbackRadio::Peripheral* LoopbackRadio::Find(std::string_view address, bool connectedOnly) {
    for (auto& p : peripherals_) {
        if (p->address != address || p->state == Peripheral::State::Closed) continue;
        if (connectedOnly && p->state != Peripheral::State::Connected) continue;
        return p.get();
    }
    return nullptr;
}

void LoopbackRadio::Lose(Peripheral& p, const std::string& why, bool asError) {
    if (p.state == Peripheral::State::Closed) return;
    const bool wasConnected = p.state == Peripheral::State::Connected;
    const std::string line = p.address + ": " + why + "; the link is closed";
    if (asError) {
        Error(line);
    } else {
        Warn(line);
    }
    if (p.link) p.link->Close();
    p.state = Peripheral::State::Closed;
    p.subscriptions.clear();
    const std::string a = p.address;
    if (wasConnected) {
        if (p.onDisconnected) Queue([a, h = std::move(p.onDisconnected)] { h(a); });
    } else if (p.onFailedToConnect) {
        Queue(std::move(p.onFailedToConnect));
    }
}

// ---- the plug-in's calls --------------------------------------------------------------------

void LoopbackRadio::Initialize(bool, bool, Action onInitialized, ErrorHandler onError) {
    if (!bluetoothOn_) {
        if (onError) Queue([h = std::move(onError)] { h(engine::radio_status::kBluetoothNotEnabled); });
        return;
    }
    if (directory_.empty()) {
        if (onError) Queue([h = std::move(onError), e = directoryError_] { h("Loopback radio unusable: " + e); });
        return;
    }
    initialized_ = true;
    if (onInitialized) Queue(std::move(onInitialized));
}

void LoopbackRadio::DeInitialize(Action onDeInitialized) {
    StopScan();
    for (auto& p : peripherals_) {
        if (p->link) p->link->Close();
        p->state = Peripheral::State::Closed;
    }
    initialized_ = false;
    if (onDeInitialized) Queue(std::move(onDeInitialized));
}

void LoopbackRadio::EnableBluetooth(bool enable) {
    StopScan();
    bluetoothOn_ = enable;
}

void LoopbackRadio::RetrieveListOfPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler onDiscovered) {
    if (!onDiscovered) return;
    for (auto& p : peripherals_) {
        if (p->state != Peripheral::State::Connected) continue;
        Queue([h = onDiscovered, a = p->address, n = p->name] { h(a, n); });
    }
}

void LoopbackRadio::ScanForPeripheralsWithServices(std::span<const std::string_view>, DiscoveryHandler onDiscovered,
                                                   AdvertisingHandler onAdvertising, StatusHandler onStatus, bool, int,
                                                   bool isFirstSearch) {
    discovered_ = std::move(onDiscovered);
    advertising_ = std::move(onAdvertising);
    status_ = std::move(onStatus);
    restart_.clear();
    const double now = Now();
    if (!isFirstSearch) {
        scanning_ = true;
        discovering_ = false;
                double t = now;
        for (std::string_view s : engine::radio_status::kRestartSteps) {
            restart_.push_back(StatusStep{t, s});
            t += options_.restartStepTime;
        }
        return;
    }
    if (!bluetoothOn_) {
        scanning_ = false;
        if (status_) Queue([h = status_] { h(engine::radio_status::kScanFailed); });
        return;
    }
    scanning_ = true;
    discovering_ = true;
    nextLook_ = now;
}

void LoopbackRadio::FlushScan(DiscoveryHandler onDiscovered) { discovered_ = std::move(onDiscovered); }

void LoopbackRadio::StopScan() {
    // A restart cut short leaves Bluetooth on, as the phone would once it settles.
    if (!restart_.empty()) bluetoothOn_ = true;
    restart_.clear();
    scanning_ = false;
    discovering_ = false;
    // A discovery handler may stop the scan while the probes are being walked: close them now,
    // let the walk drop them.
    for (auto& probe : probes_) probe.link->Close();
    if (!servicingProbes_) probes_.clear();
}

void LoopbackRadio::ConnectToPeripheral(std::string_view address, AddressHandler onConnected, ServiceHandler onService,
                                        CharacteristicHandler onCharacteristic, AddressHandler onDisconnected,
                                        Action onFailedToConnect) {
    auto fail = [&](const std::string& why) {
        Warn("cannot connect to " + std::string(address) + ": " + why);
        if (onFailedToConnect) Queue(std::move(onFailedToConnect));
    };
    if (!ValidAddress(address)) return fail("not a dongle address");
    if (directory_.empty()) return fail(directoryError_);
    if (!bluetoothOn_) return fail("Bluetooth is off");
    if (Peripheral* old = Find(address, false)) {
        if (old->link) old->link->Close();
        old->state = Peripheral::State::Closed;  // replaced without a word, as a new request does
    }
    auto it = known_.find(address);
    const std::string path = it != known_.end() ? it->second.path : SocketPathFor(directory_, address);
    std::string error;
    const int fd = ConnectTo(path, error);
    if (fd < 0) return fail(error);
    auto link = std::make_unique<FrameLink>(fd);
    if (!PeerIsSameUser(fd, error)) return fail(error);
    link->Send(Message::Connect());

    auto p = std::make_shared<Peripheral>();
    p->address = std::string(address);
    p->name = it != known_.end() ? it->second.name : std::string();
    p->link = std::move(link);
    p->deadline = Now() + options_.connectTimeout;
    p->onConnected = std::move(onConnected);
    p->onService = std::move(onService);
    p->onCharacteristic = std::move(onCharacteristic);
    p->onDisconnected = std::move(onDisconnected);
    p->onFailedToConnect = std::move(onFailedToConnect);
    peripherals_.push_back(std::move(p));
}

void LoopbackRadio::SubscribeCharacteristicWithDeviceAddress(std::string_view address, std::string_view serviceUUID,
                                                             std::string_view characteristicUUID,
                                                             NotificationStateHandler onNotificationState,
                                                             ValueHandler onValue) {
    Peripheral* p = Find(address, true);
    if (!p) {
        Warn("cannot subscribe at " + std::string(address) + ": not connected");
        return;
    }
    Subscription* sub = nullptr;
    for (auto& s : p->subscriptions) {
        if (engine::dongle::SameUUID(s.characteristic, characteristicUUID)) sub = &s;
    }
    if (!sub) {
        p->subscriptions.push_back(Subscription{std::string(characteristicUUID), nullptr, nullptr});
        sub = &p->subscriptions.back();
    }
    sub->onValue = std::make_shared<ValueHandler>(std::move(onValue));
    sub->onState = std::make_shared<NotificationStateHandler>(std::move(onNotificationState));
    if (!p->link->Send(Message::Subscribe(serviceUUID, characteristicUUID))) {
        Lose(*p, "cannot queue the subscription", true);
    }
}

void LoopbackRadio::WriteCharacteristicWithoutResponse(std::string_view address, std::string_view serviceUUID,
                                                       std::string_view characteristicUUID,
                                                       std::span<const std::uint8_t> data) {
    Peripheral* p = Find(address, true);
    if (!p || data.size() > kMaxValue) {
        // A radio drops such writes; the log says so once in a while, not for every packet.
        if (droppedWrites_++ % 1000 == 0) {
            Warn("write to '" + std::string(address) + "' dropped: " + (p ? "longer than a value" : "not connected"));
        }
        return;
    }
    if (!p->link->Send(Message::Write(serviceUUID, characteristicUUID, data))) {
        Lose(*p, "the dongle does not take its writes", true);
    }
}

void LoopbackRadio::DisconnectPeripheral(std::string_view address, AddressHandler onDisconnected) {
    const std::string a(address);
    if (Peripheral* p = Find(address, false)) {
        const bool wasConnected = p->state == Peripheral::State::Connected;
        std::string ignored;
        if (p->link) {
            p->link->Flush(ignored);  // what the face wrote last still goes out
            p->link->Close();
        }
        p->state = Peripheral::State::Closed;
        p->subscriptions.clear();
        if (wasConnected && p->onDisconnected) Queue([a, h = std::move(p->onDisconnected)] { h(a); });
    }
    if (onDisconnected) Queue([a, h = std::move(onDisconnected)] { h(a); });
}

}  // namespace platform::radio::loopback
