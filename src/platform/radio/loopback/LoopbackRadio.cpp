#include "platform/radio/loopback/LoopbackRadio.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/DongleProtocol.h"
#include "platform/radio/loopback/DongleDirectory.h"

namespace platform::radio::loopback {
namespace {

constexpr std::size_t kMaxProbes = 64;    // sockets looked at in one pass of the directory
constexpr std::size_t kMaxKnown = 256;
constexpr std::size_t kMaxListed = 4096;  // sockets one look considers; the directory is the user's own

RadioCore::Options CoreOptions(const LoopbackRadio::Options& o) {
    return {.logName = "Loopback radio",
            .clock = o.clock,
            .restartStepTime = o.restartStepTime,
            .connectTimeout = o.connectTimeout,
            .maxCallsPerDelivery = o.maxCallsPerDelivery};
}

bool PrintableName(std::string_view name) {
    if (name.empty()) return false;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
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
    : RadioCore(CoreOptions(options)), options_(std::move(options)), bluetoothOn_(options_.bluetoothOn) {
    DirectoryResult dir = OpenDongleDirectory(options_.directory);
    if (dir.path) {
        directory_ = *dir.path;
    } else {
        directoryError_ = dir.error;
        Error(dir.error);
    }
}

LoopbackRadio::~LoopbackRadio() = default;

// ---- delivery ------------------------------------------------------------------------------

void LoopbackRadio::Held() {
    std::string error;
    for (auto& p : peripherals()) {
        auto& s = static_cast<Session&>(*p);
        if (s.link && s.link->open() && !s.link->Flush(error)) Lose(s, error);
    }
}

void LoopbackRadio::Poll(double now) {
    LookAround(now);
    if (!paused()) ServiceProbes(now);
    // Indexes, not iterators: a handler may connect and so add a peripheral.
    for (std::size_t i = 0; i < peripherals().size() && !paused(); ++i) {
        std::shared_ptr<Peripheral> p = peripherals()[i];  // kept alive through its handlers
        ServiceSession(static_cast<Session&>(*p), now);
    }
    std::string error;
    for (auto& p : peripherals()) {
        auto& s = static_cast<Session&>(*p);
        if (s.state != Session::State::Closed && s.link && !s.link->Flush(error)) Lose(s, error);
    }
}

void LoopbackRadio::LookAround(double now) {
    if (!scanning() || !discovering() || directory_.empty() || now < nextLook_) return;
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

void LoopbackRadio::ServiceProbes(double now) {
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
        if (Take()) PeripheralFound(address, name, rssi, {});
    }
    servicingProbes_ = false;
    std::erase_if(probes_, [](const Probe& p) { return !p.link->open(); });
}

void LoopbackRadio::ServiceSession(Session& s, double now) {
    if (s.state == Session::State::Closed || !s.link) return;
    FrameLink& link = *s.link;
    std::string error;
    if (!link.Flush(error)) {
        Lose(s, error);
        return;
    }
    const std::size_t before = link.buffered();
    if (!link.Receive(error) && !error.empty()) {
        Lose(s, error);
        return;
    }
    if (link.buffered() > before) s.lastHeard = now;
    while (s.state != Session::State::Closed) {
        auto body = link.Peek(error);
        if (!body) {
            if (link.broken()) Lose(s, error, true);
            break;
        }
        if (!Take()) break;  // a frame costs one whether or not it reports anything
        auto m = Decode(*body, error);
        if (!m) {
            Lose(s, error, true);
            break;
        }
        s.lastHeard = now;
        if (!Dispatch(s, *m, error)) {
            Lose(s, error, true);
            break;
        }
        if (s.link) s.link->Pop();
    }
    if (s.state == Session::State::Closed) return;
    // Only once its last frame is handled does a closed socket count as the dongle going away.
    if (link.peerClosed() && !link.Peek(error) && !link.broken()) {
        Lose(s, "the dongle went away");
    } else if (s.state == Session::State::Connecting && now > s.deadline) {
        GiveUp(s, "the dongle did not answer");
    } else if (s.state == Session::State::Connected && options_.supervisionTimeout > 0 &&
               now - s.lastHeard > options_.supervisionTimeout) {
        char silent[96];
        std::snprintf(silent, sizeof silent, "nothing from the dongle for %.1f s (supervision time-out)",
                      now - s.lastHeard);
        Lose(s, silent);
    }
}

bool LoopbackRadio::Dispatch(Session& s, const Message& m, std::string& error) {
    const bool connected = s.state == Session::State::Connected;
    if (connected && IsKeepAlive(m)) return true;
    switch (m.type) {
        case FrameType::Connected:
            if (connected) break;
            LinkUp(s);
            return true;
        case FrameType::Service:
            if (!connected) break;
            ServiceFound(s, m.first);
            return true;
        case FrameType::Characteristic:
            if (!connected) break;
            CharacteristicFound(s, m.first, m.second);
            return true;
        case FrameType::NotifyState:
            if (!connected) break;
            NotificationStateChanged(s, m.first, m.second);
            return true;
        case FrameType::Notify:
            if (!connected) break;
            ValueNotified(s, m.first, m.data);
            return true;
        default:
            break;
    }
    error = "unexpected " + std::string(FrameTypeName(m.type)) + " frame" + (connected ? "" : " before Connected");
    return false;
}

// ---- the transport's part of the plug-in's calls ---------------------------------------------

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
    for (auto& p : peripherals()) {
        DropLink(*p);
        p->state = Peripheral::State::Closed;
    }
    initialized_ = false;
    if (onDeInitialized) Queue(std::move(onDeInitialized));
}

void LoopbackRadio::StopSearch() {
    // A discovery handler may stop the scan while the probes are being walked: close them now,
    // let the walk drop them.
    for (auto& probe : probes_) probe.link->Close();
    if (!servicingProbes_) probes_.clear();
}

std::shared_ptr<RadioCore::Peripheral> LoopbackRadio::NewPeripheral(std::string_view address, std::string& why) {
    if (!ValidAddress(address)) {
        why = "not a dongle address";
    } else if (directory_.empty()) {
        why = directoryError_;
    } else if (!bluetoothOn_) {
        why = "Bluetooth is off";
    } else {
        return std::make_shared<Session>();
    }
    return nullptr;
}

bool LoopbackRadio::OpenLink(const std::shared_ptr<Peripheral>& p, std::string& why) {
    auto& s = static_cast<Session&>(*p);
    auto it = known_.find(s.address);
    const std::string path = it != known_.end() ? it->second.path : SocketPathFor(directory_, s.address);
    if (it != known_.end()) s.name = it->second.name;
    const int fd = ConnectTo(path, why);
    if (fd < 0) return false;
    s.link = std::make_unique<FrameLink>(fd);
    if (!PeerIsSameUser(fd, why)) {
        s.link.reset();
        return false;
    }
    s.link->Send(Message::Connect());
    return true;
}

void LoopbackRadio::DropLink(Peripheral& p) {
    auto& s = static_cast<Session&>(p);
    if (s.link) s.link->Close();
}

void LoopbackRadio::CloseLink(Peripheral& p) {
    auto& s = static_cast<Session&>(p);
    if (!s.link) return;
    std::string ignored;
    s.link->Flush(ignored);  // what the face wrote last still goes out
    s.link->Close();
}

bool LoopbackRadio::StartNotifications(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                                       const std::shared_ptr<NotificationStateHandler>&, std::string&) {
    auto& s = static_cast<Session&>(p);
    // The dongle answers with the notifications' state, which the core passes on.
    if (!s.link->Send(Message::Subscribe(serviceUUID, characteristicUUID))) {
        Lose(s, "cannot queue the subscription", true);
    }
    return true;
}

const char* LoopbackRadio::WriteValue(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                                      std::span<const std::uint8_t> data) {
    if (data.size() > kMaxValue) return "longer than a value";
    auto& s = static_cast<Session&>(p);
    if (!s.link->Send(Message::Write(serviceUUID, characteristicUUID, data))) {
        Lose(s, "the dongle does not take its writes", true);
    }
    return nullptr;
}

}  // namespace platform::radio::loopback
