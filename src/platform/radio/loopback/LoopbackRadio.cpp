#include "platform/radio/loopback/LoopbackRadio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <iterator>
#include <set>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/DongleProtocol.h"
#include "platform/radio/loopback/DongleDirectory.h"

namespace platform::radio::loopback {
namespace {

constexpr std::size_t kMaxProbes = 128;         // probes at a time: sockets, so descriptors
constexpr std::size_t kMaxKnown = 256;
constexpr std::size_t kMaxStanding = 1u << 16;  // sockets whose last probe is remembered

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
    // Strictly longer, so a file called just ".sock" does not match.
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

// The names of one kind that a look may probe: the nearest after the kind's cursor, then from
// the start of the listing, at most `most`; kept in bounded memory however long the listing is.
class LoopbackRadio::Round {
public:
    explicit Round(std::size_t most) : most_(most) {}
    void Offer(const std::string& cursor, std::string_view name) {
        if (most_ == 0) return;
        auto& set = name > cursor ? after_ : from_;
        if (set.size() == most_ && name >= *set.rbegin()) return;
        set.emplace(name);
        if (set.size() > most_) set.erase(std::prev(set.end()));
    }
    // In the order the round takes them.
    std::vector<std::string> Take() const {
        std::vector<std::string> out(after_.begin(), after_.end());
        for (const auto& name : from_) {
            if (out.size() >= most_) break;
            out.push_back(name);
        }
        return out;
    }

private:
    std::size_t most_;
    std::set<std::string, std::less<>> after_, from_;
};

void LoopbackRadio::LookAround(double now) {
    if (!scanning() || !discovering() || directory_.empty() || now < nextLook_) return;
    nextLook_ = now + options_.scanInterval;
    DIR* dir = ::opendir(directory_.c_str());
    if (!dir) {
        Warn("cannot list " + directory_ + ": " + std::strerror(errno) + "; no dongle is found until it can be");
        return;
    }
    ++look_;
    // Probes whose time is up give their places to this look.
    if (!servicingProbes_) {
        for (auto& probe : probes_) {
            if (!probe.link->open() || now < probe.deadline) continue;
            probe.link->Close();
            BackOffFrom(probe.path.substr(directory_.size() + 1), now);
        }
        std::erase_if(probes_, [](const Probe& p) { return !p.link->open(); });
    }
    const std::size_t free = kMaxProbes - std::min(kMaxProbes, probes_.size());
    std::set<std::string, std::less<>> probing;
    for (const auto& probe : probes_) probing.insert(probe.path.substr(directory_.size() + 1));
    // Of every socket in the listing (other files never count): those that answered their last
    // probe, those never probed, and those whose back-off is over, each kind in a round of its own.
    std::array<Round, kKinds> rounds{Round(free), Round(free), Round(free)};
    std::array<std::size_t, kKinds> offered{};
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view file = entry->d_name;
        if (!EndsWith(file, kSocketSuffix)) continue;
        if (entry->d_type != DT_SOCK && entry->d_type != DT_UNKNOWN) continue;
        auto it = standing_.find(file);
        Kind kind = Kind::New;
        if (it != standing_.end()) {
            it->second.look = look_;
            if (!it->second.answered && now < it->second.until) continue;
            kind = it->second.answered ? Kind::Good : Kind::Due;
        }
        if (probing.count(file)) continue;
        const auto k = static_cast<std::size_t>(kind);
        rounds[k].Offer(cursor_[k], file);
        ++offered[k];
    }
    ::closedir(dir);
    // Sockets that are gone owe nothing; a new one of the same name starts afresh.
    std::erase_if(standing_, [&](const auto& entry) { return entry.second.look != look_; });

    // Of the probes at a time, sockets that answered have a quarter, sockets never probed half and
    // silent ones a quarter, whatever else waits; what a kind leaves unused the others may take
    // for a look, but never the quarter of those that answered.
    std::array<std::size_t, kKinds> out{};
    for (const auto& probe : probes_) ++out[static_cast<std::size_t>(probe.kind)];
    constexpr std::array<std::size_t, kKinds> kShare{kMaxProbes / 4, kMaxProbes / 2, kMaxProbes / 4};  // Good, New, Due
    std::array<std::vector<std::string>, kKinds> picks;
    std::array<std::size_t, kKinds> taken{};
    std::size_t room = free;
    for (std::size_t k = 0; k < kKinds; ++k) {
        picks[k] = rounds[k].Take();
        taken[k] = std::min({picks[k].size(), kShare[k] > out[k] ? kShare[k] - out[k] : 0, room});
        room -= taken[k];
    }
    const std::size_t goodReserve = kShare[0] > out[0] + taken[0] ? kShare[0] - out[0] - taken[0] : 0;
    room = room > goodReserve ? room - goodReserve : 0;
    for (const std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        const std::size_t more = std::min(room, picks[k].size() - taken[k]);
        taken[k] += more;
        room -= more;
    }
    for (std::size_t k = 0; k < kKinds; ++k) {
        for (std::size_t i = 0; i < taken[k]; ++i) {
            cursor_[k] = picks[k][i];
            StartProbe(picks[k][i], static_cast<Kind>(k), now);
        }
    }
}

void LoopbackRadio::StartProbe(const std::string& file, Kind kind, double now) {
    const std::string path = directory_ + "/" + file;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return;
    std::string error;
    const int fd = ConnectTo(path, error);
    if (fd < 0) return;  // left behind by a dongle that is gone
    auto link = std::make_unique<FrameLink>(fd);
    if (!PeerIsSameUser(fd, error)) {
        Warn(path + ": " + error);
        BackOffFrom(file, now);
        return;
    }
    link->Send(Message::Probe());
    probes_.push_back(Probe{path, std::move(link), now + options_.probeTimeout, kind});
}

void LoopbackRadio::BackOffFrom(const std::string& file, double now) {
    if (standing_.size() >= kMaxStanding && !standing_.count(file)) return;  // probed again as new
    Standing& b = standing_[file];
    b.answered = false;
    b.wait = b.wait <= 0 ? 2 * options_.scanInterval : std::min(2 * b.wait, options_.maxProbeBackoff);
    b.until = now + b.wait;
    b.look = look_;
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
        if (standing_.size() < kMaxStanding || standing_.count(fileOf(probe))) {
            standing_[fileOf(probe)] = Standing{.answered = true, .look = look_};
        }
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

void LoopbackRadio::SetBluetooth(bool on) {
    // A robot owner's one line for Bluetooth switched on or off, as the BlueZ radio says it of
    // its adapter (off at start is the face's own "Bluetooth LE Not Enabled").
    if (on != bluetoothOn_) Log(on ? "Bluetooth is on" : "Bluetooth is off");
    bluetoothOn_ = on;
}

bool LoopbackRadio::OpenLink(const std::shared_ptr<Peripheral>& p, std::string& why) {
    auto& s = static_cast<Session&>(*p);
    auto it = known_.find(s.address);
    const std::string path = it != known_.end() ? it->second.path : SocketPathFor(directory_, s.address);
    if (it != known_.end()) s.name = it->second.name;
    const int fd = ConnectTo(path, why);
    if (fd < 0) {
        // What the user does about it: the dongle is a program of theirs that has ended.
        if (errno == ENOENT || errno == ECONNREFUSED)
            why += " (its zelto-dongle-sim is not running: start it again, then Refresh)";
        return false;
    }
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
