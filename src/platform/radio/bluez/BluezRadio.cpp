/*
 * Talks to bluetoothd with asynchronous D-Bus calls and feeds what comes back to RadioCore. Poll
 * drives it: it reads the sockets bluetoothd has handed over, then takes bus messages one at a
 * time, and their handlers keep tables of adapters, devices, services and characteristics, keyed
 * by object path, that connecting, searching and writing look things up in. Values and writes go
 * through packet sockets where bluetoothd gives them and through bus calls where it does not. An
 * epoch count, raised when bluetoothd leaves or appears, makes answers to older calls void.
 */
#include "platform/radio/bluez/BluezRadio.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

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
constexpr std::size_t kMaxObjects = 4096;        // a bus that announces more is not believed ...
constexpr std::size_t kLinkObjectReserve = 256;  // ... but for what lies under a device being connected to
// Ends a Poll even when the bus keeps delivering messages that neither use up the budget nor queue
// a handler call; the rest waits for the next Poll.
constexpr std::size_t kMaxBusMessagesPerDelivery = 4096;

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
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// The value of key when it is there and of type T; a value of another type names itself in bad.
template <class T>
bool Get(const std::map<std::string, sdbus::Variant>& p, const char* key, T& out, std::string& bad) {
    auto it = p.find(key);
    if (it == p.end()) return false;
    // out is written on success alone. Callers put the old value in first and so keep it when the
    // property did not come or came with the wrong type; a key that is absent is no error and
    // leaves bad as it was.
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
    // What the user can do about the refusals that are theirs to fix.
    if (e.getName() == "org.freedesktop.DBus.Error.AccessDenied") {
        text += "; this user may not talk to bluetoothd: sudo adduser $USER bluetooth, then log in again";
    } else if (e.getMessage().find("rfkill") != std::string::npos) {
        text += "; Bluetooth is blocked on this machine: rfkill unblock bluetooth, then turn it on again";
    } else if (e.getName() == "org.bluez.Error.NotReady") {
        text += "; the adapter is off: turn Bluetooth on";
    }
    return text;
}

constexpr std::size_t kMinMtu = 23;     // what every LE link carries
constexpr std::size_t kAttHeader = 3;   // of a write or a notification, within the MTU
constexpr double kLingerSeconds = 0.5;  // a hung-up link's writes in a socket, read by then or not

// The socket of an AcquireNotify or AcquireWrite answer, ours from now on; -1 when it is no
// packet socket (each notification and each write must stay one packet).
int AdoptPacketSocket(sdbus::UnixFd& fd) {
    int type = 0;
    socklen_t length = sizeof type;
    if (!fd.isValid() || ::getsockopt(fd.get(), SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET)
        return -1;
    // release takes the descriptor out of the UnixFd, which would otherwise close it on the way
    // out; a descriptor refused above stays in it and is closed there.
    return fd.release();
}

// The packet socket an AcquireNotify or AcquireWrite answer hands over, and its MTU; -1 with why
// not when the call failed or the answer holds none.
int AcquiredSocket(sdbus::MethodReply* reply, const sdbus::Error* e, std::uint16_t& mtu, std::string& why) {
    if (!reply) {
        why = e ? ErrorText(*e) : std::string();
        return -1;
    }
    try {
        // Read in the order of the answer, the descriptor and then a 16-bit MTU. An answer with
        // other types throws and ends in the catch below; fd closes what it holds in that case.
        sdbus::UnixFd fd;
        *reply >> fd >> mtu;
        const int socket = AdoptPacketSocket(fd);
        if (socket < 0) why = "the answer holds no packet socket";
        return socket;
    } catch (const sdbus::Error& x) {
        why = "the answer is not what BlueZ sends: " + ErrorText(x);
        return -1;
    }
}

// A packet of no bytes, or the other end closed: the same from recv on a packet socket.
bool PeerClosed(int fd) {
    // A time-out of 0 makes this a look, not a wait. POLLRDHUP has to be asked for; POLLHUP,
    // POLLERR and POLLNVAL are reported in any case.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

const std::map<std::string, sdbus::Variant>& NoOptions() {
    static const std::map<std::string, sdbus::Variant> none;
    return none;
}

RadioCore::Options CoreOptions(const BluezOptions& o) {
    return {.logName = "BlueZ radio",
            .clock = o.clock,
            .restartStepTime = o.restartStepTime,
            .connectTimeout = o.connectTimeout,
            .maxCallsPerDelivery = o.maxCallsPerDelivery};
}

}  // namespace

std::unique_ptr<BluezRadio> MakeBluezRadio(const BluezOptions& options) { return std::make_unique<BluezRadio>(options); }

// The base is built before options_, so CoreOptions has copied its part out of options before the
// move empties it.
BluezRadio::BluezRadio(BluezOptions options) : RadioCore(CoreOptions(options)), options_(std::move(options)) {
    // With a limit of 0 TrySend would answer Wait to each write for the bus, and no answer would
    // come to set the queue going again.
    if (options_.maxWritesInFlight == 0) options_.maxWritesInFlight = 1;
    valueBuffer_.reserve(kMaxValue);
}

void BluezRadio::PacketSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// What has been sent and not yet read by bluetoothd. UnreadWrites looks at no more than whether it
// is above 0; a question that fails counts as 0, so it cannot hold up a hang-up.
std::size_t BluezRadio::PacketSocket::Unread() const {
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQ, &n) != 0 || n < 0) return 0;
    return static_cast<std::size_t>(n);
}

BluezRadio::~BluezRadio() {
    // bluetoothd keeps a link up after its client has gone; the dongle should not stay taken.
    std::vector<std::string> paths;
    // Both lists are needed: a link in closing_ has been hung up on this side, but its Disconnect
    // has not been sent yet.
    for (auto& p : peripherals()) {
        if (p->state != Peripheral::State::Closed) paths.push_back(static_cast<Link&>(*p).path);
    }
    for (const Closing& c : closing_) paths.push_back(c.path);
    for (const std::string& path : paths) {
        if (!connection_) break;
        try {
            sdbus::IProxy& proxy = ProxyFor(kBluez, path);
            proxy.callMethod(proxy.createMethodCall(kDevice1, "Disconnect"), [](sdbus::MethodReply&, const sdbus::Error*) {}, 0);
        } catch (const sdbus::Error&) {
        }
    }
    // The proxies and the matches refer to the connection, so they go before it.
    proxies_.clear();
    busProxies_.clear();
    matches_.clear();
    connection_.reset();
}

// Each drop is counted, but at most one line a second is logged. After a line at 10.0 nextDropLog_
// is 11.0: drops at 10.2 and 10.7 add to droppedSinceLog_, and one at 11.3 logs "and 2 more".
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
    // A proxy is made on the first call to a path and kept until bluetoothd or the connection is
    // lost. createProxy can throw, so this has to be called inside a try.
    auto it = proxies.find(path);
    if (it == proxies.end()) it = proxies.emplace(path, sdbus::createProxy(*connection_, destination, path)).first;
    return *it->second;
}

// Sends and returns; done runs later, with a reply and no error or with an error and no reply.
// fill runs before this returns, so it may capture the caller's locals by reference; done outlives
// the call and may not. Without a connection nothing is sent and done is not called.
void BluezRadio::Call(const std::string& destination, const std::string& path, const char* interface, const char* method,
                      const std::function<void(sdbus::MethodCall&)>& fill, Reply done, double timeoutSeconds) {
    if (!connection_) return;
    // The closure keeps the epoch of its call. Asked in epoch 4, an answer that arrives after
    // LoseBluetoothd has made it 5 is ignored, so it cannot touch tables that belong to another
    // bluetoothd.
    const std::uint64_t epoch = epoch_;
    try {
        sdbus::IProxy& proxy = ProxyFor(destination, path);
        sdbus::MethodCall call = proxy.createMethodCall(interface, method);
        if (fill) fill(call);
        // The time-out is passed in microseconds: 0.5 seconds becomes 500000.
        proxy.callMethod(
            call,
            [this, epoch, done](sdbus::MethodReply& reply, const sdbus::Error* error) {
                if (epoch != epoch_ || !done) return;  // asked of a bluetoothd that has gone since
                // done reads its reply with >>, which throws on a type that does not fit; caught
                // here, that ends as a dropped input and does not run on into sdbus-c++.
                try {
                    done(error ? nullptr : &reply, error);
                } catch (const sdbus::Error& e) {
                    DropInput(std::string("the answer to a call is not what BlueZ sends: ") + ErrorText(e));
                }
            },
            static_cast<std::uint64_t>(timeoutSeconds * 1e6));
    } catch (const sdbus::Error& e) {
        // The queued closure outlives this catch block, and e does not. The failure is queued, not
        // reported at once, because done may call back into its caller: SendWrite's calls
        // PumpWrites, which may be the loop that is sending.
        const sdbus::Error copy = e;
        Warn(std::string("cannot call ") + method + " on " + path + ": " + ErrorText(e));
        if (done) Queue([this, epoch, done, copy] {
            if (epoch == epoch_) done(nullptr, &copy);
        });
    }
}

// ---- delivery ------------------------------------------------------------------------------

void BluezRadio::Overdue(double now) {
    // Two waits are bounded here: for the link, up to the peripheral's deadline, and then for the
    // services, up to the servicesDeadline that DeviceChanged sets when the link comes up. Once
    // ReportServices has run, neither applies.
    for (auto& p : peripherals()) {
        auto& link = static_cast<Link&>(*p);
        if (p->state == Peripheral::State::Connecting && now > p->deadline) {
            Call(kBluez, link.path, kDevice1, "Disconnect", nullptr, nullptr);  // cancels the attempt
            GiveUp(*p, "Connect was not answered in time");
        } else if (p->state == Peripheral::State::Connected && !link.servicesReported && now > link.servicesDeadline) {
            Call(kBluez, link.path, kDevice1, "Disconnect", nullptr, nullptr);  // bluetoothd lets go of it too
            Lose(*p, "its services did not resolve in time");
        }
    }
}

// What waits on the bus stays there while handler calls wait in the queue: the budget decides.
void BluezRadio::Poll(double now) {
    // heldReport is 0 for none, or a number from 1 up in the order of arrival. devices_ is sorted
    // by path, so the held ones are sorted by that number: a device B announced before a device A
    // has 1 against 2 and is reported first.
    if (reportsHeld_ && discovering()) {
        // In the order bluetoothd announced them, as the list would have had them.
        std::vector<Device*> held;
        for (auto& [path, d] : devices_) {
            if (d.heldReport) held.push_back(&d);
        }
        std::sort(held.begin(), held.end(), [](const Device* a, const Device* b) { return a->heldReport < b->heldReport; });
        reportsHeld_ = 0;
        for (Device* d : held) {
            d->heldReport = 0;
            if (d->adapter == adapter_) PeripheralFound(d->address, d->name, d->rssi, d->advertisingData);
        }
    } else if (reportsHeld_ && !scanning()) {
        reportsHeld_ = 0;
        for (auto& [path, d] : devices_) d.heldReport = 0;
    }
    ReadSockets(now);
    // One message at a time, with Drain after it, so handler calls that a message queued run
    // before the next one changes the tables. If calls are still in the queue after that, the loop
    // ends and the messages wait.
    for (std::size_t n = 0; connection_ && n < kMaxBusMessagesPerDelivery && Budget() > 0 && QueueEmpty(); ++n) {
        bool processed = false;
        try {
            processed = connection_->processPendingRequest();
        } catch (const sdbus::Error& e) {
            Warn("the bus connection failed: " + ErrorText(e));
            // LoseBluetoothd comes first, while the proxies and the connection are still there. It
            // returns early when nothing was known of bluetoothd, so the proxies are cleared here
            // as well; with connection_ empty, the next Initialize opens a new one.
            LoseBluetoothd("the bus connection failed");
            matches_.clear();
            proxies_.clear();
            busProxies_.clear();
            connection_.reset();
            break;
        }
        Drain();
        if (!processed) break;
    }
    if (!writes_.empty()) PumpWrites();  // a socket that was full may take them now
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
    // One signal may say both things. A restart seen as :1.5 to :1.9 closes everything and then
    // reads the new objects; an empty newOwner stops after the first test, and an empty oldOwner
    // goes straight to the second.
    if (!owner_.empty() && oldOwner == owner_) LoseBluetoothd("bluetoothd left the bus");
    if (!newOwner.empty() && newOwner != owner_) {
        Log("bluetoothd is on the bus (" + newOwner + ")");
        owner_ = newOwner;
        // Answers still to come from before, GetNameOwner's among them, are void now; ReadObjects
        // leads on to OnObjects, which also finishes an Initialize that is waiting.
        ++epoch_;
        ReadObjects();
    }
}

void BluezRadio::LoseBluetoothd(const std::string& why) {
    if (owner_.empty() && adapters_.empty() && devices_.empty()) return;
    Warn(why + "; every connection is closed");
    owner_.clear();
    ++epoch_;
    for (auto& p : peripherals()) Lose(*p, why);
    adapters_.clear();
    devices_.clear();
    services_.clear();
    characteristics_.clear();  // and their sockets
    acquired_.clear();
    closing_.clear();
    adapter_.clear();
    objectsRead_ = false;
    SetDiscovering(false);
    discoveryCalled_ = false;
    writes_.clear();
    // The answers that would count these down are void with the old epoch; left as it was, the
    // count could make TrySend wait for good.
    writesInFlight_ = 0;
    proxies_.clear();
    busProxies_.clear();
    // The answer Initialize was waiting for is void too, so its error handler has to be called
    // from here.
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
    // Signals carry a unique name such as :1.42 as their sender, not org.bluez, so owner_ has to
    // hold that form for OnSignal's comparison.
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
    // Set after the loop: until then AddInterfaces does not start a search for an adapter it
    // meets, and the one start happens below with the tables filled.
    objectsRead_ = true;
    ChooseAdapter();
    if (initializing_) {
        Finish(true, {});
    } else if (scanning() && !restarting()) {
        StartDiscovery();  // bluetoothd came back during a search
    }
}

// Ends an Initialize. Both handlers are moved out and the one that applies is queued, not called
// here. ok can still turn into a failure on the way: bluetoothd may answer and yet have no adapter
// that fits, or one that is off.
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
    // The test above has ruled out an empty adapter_, and ChooseAdapter takes its paths from this
    // table, so [] finds an entry and does not add one.
    if (ok && !adapters_[adapter_].powered) {
        message = std::string(engine::radio_status::kBluetoothNotEnabled);
        ok = false;
    }
    if (!ok) {
        // Bluetooth off is no fault (the face asks to turn it on) and the face logs the message
        // itself; what is wrong stays a warning.
        if (message == engine::radio_status::kBluetoothNotEnabled) {
            Detail(message);
        } else {
            Warn(message);
        }
        if (onError) Queue([h = std::move(onError), message] { h(message); });
        return;
    }
    initialized_ = true;
    if (onInitialized) Queue(std::move(onInitialized));
}

// Keeps the adapter in use while it exists. Otherwise the first in path order is taken, hci0
// before hci1, or the one named in the options: hci1 there fits /org/bluez/hci1. If none fits,
// adapter_ stays empty.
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
            m >> interface;
            if (interface == kCharacteristic1) return ReadValueChange(path, m);
            Properties changed;
            std::vector<std::string> invalidated;
            m >> changed >> invalidated;
            ChangeProperties(path, interface, changed, invalidated);
        }
    } catch (const sdbus::Error& e) {
        DropInput(member + " at " + path + " is not what BlueZ sends: " + ErrorText(e));
    }
}

void BluezRadio::AddInterfaces(const std::string& path, const std::map<std::string, Properties>& interfaces) {
    if (!StartsWith(path, "/org/bluez/")) return;
    // A crowd of devices may fill the table, but the objects under one being connected to (its
    // services and characteristics) are always followed, within a reserve of their own.
    bool underLink = false;
    for (const auto& p : peripherals()) {
        const auto& link = static_cast<const Link&>(*p);
        // The slash keeps a device whose path merely begins with the link's path from counting as
        // lying under it.
        if (link.state != Peripheral::State::Closed && StartsWith(path, link.path + "/")) underLink = true;
    }
    const std::size_t limit = underLink ? kMaxObjects + kLinkObjectReserve : kMaxObjects;
    // The four tables share the limit. With 4096 objects a new device is refused, while a
    // characteristic under an open link is still taken, up to 4096 + 256 = 4352.
    if (adapters_.size() + devices_.size() + services_.size() + characteristics_.size() >= limit) {
        DropInput("more than " + std::to_string(limit) + " objects; " + path + " is not followed");
        return;
    }
    std::string bad;
    for (const auto& [interface, p] : interfaces) {
        if (interface == kAdapter1) {
            // Taken before ChooseAdapter, which may fill adapter_: the search is started here when
            // there was no adapter and now there is one, not for a second adapter.
            const bool had = !adapter_.empty();
            UpdateAdapter(path, adapters_[path], p);
            ChooseAdapter();
            // An adapter plugged in during a search: the search goes on there.
            if (!had && !adapter_.empty() && objectsRead_ && scanning() && !restarting()) StartDiscovery();
        } else if (interface == kDevice1) {
            Device d;
            std::string adapter;
            sdbus::ObjectPath adapterPath;
            if (Get(p, "Adapter", adapterPath, bad)) adapter = adapterPath;
            // Without the property the parent in the path serves: /org/bluez/hci0/dev_X gives
            // /org/bluez/hci0.
            if (adapter.empty()) adapter = path.substr(0, path.rfind('/'));
            d.adapter = adapter;
            if (!Get(p, "Address", d.address, bad) || !ValidAddress(d.address)) {
                DropInput("device " + path + " without a valid Address" + (bad.empty() ? "" : ": " + bad));
                continue;
            }
            // Kept in upper case because NewPeripheral compares addresses with a plain ==.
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
            // bluetoothd shows these only where it hands over a socket (the characteristic
            // notifies, or takes writes without response); an older one has neither.
            bool held = false;
            // What counts is that the property is there with the right type; the value read into
            // held is not used. With NotifyAcquired and no WriteAcquired, notifications try a
            // socket and writes go out with WriteValue.
            c.notifyState = Get(p, "NotifyAcquired", held, bad) ? Acquired::Untried : Acquired::Refused;
            c.writeState = Get(p, "WriteAcquired", held, bad) ? Acquired::Untried : Acquired::Refused;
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
            // The path is copied because erase destroys the key it refers to. DeviceChanged comes
            // after the erase: it finds no entry and ends the link on that account.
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
                SetDiscovering(false);
                discoveryCalled_ = false;
                ChooseAdapter();
                if (scanning() && !adapter_.empty() && !restarting()) StartDiscovery();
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

// The last parameter lists properties that lost their value; it has no name because nothing here
// uses it. Changes to an object not in the tables are dropped, not stored: an entry made from them
// would lack what AddInterfaces checks, such as the address.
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
    // Both start from the stored values, so a signal that carries one of the two leaves the other
    // as it was.
    bool powered = a.powered, discovering = a.discovering;
    Get(p, "Powered", powered, bad);
    Get(p, "Discovering", discovering, bad);
    if (!bad.empty()) DropInput("adapter " + path + ": " + bad);
    if (powered != a.powered && path == adapter_) Log(std::string("Bluetooth is ") + (powered ? "on" : "off"));
    // Compared before a.discovering is overwritten; it is true for the step from on to off, not
    // for a repeated off.
    const bool stopped = a.discovering && !discovering;
    a.powered = powered;
    a.discovering = discovering;
    if (path != adapter_) return;
    // Clearing discoveryCalled_ matters for the test below: a StartDiscovery still unanswered
    // would otherwise keep the search alive after the power went.
    if (!powered) {
        SetDiscovering(false);
        discoveryCalled_ = false;
    }
    // Discovery ended under us (another program, a power cut): the search is over.
    if (stopped && scanning() && !restarting() && !discoveryCalled_) SearchEnded();
}

// Takes a full announcement and a change alike: a property that is missing leaves its field alone.
// report is set by a usable name, a signal strength or advertising data, or by the device being
// new.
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
        // The alias stands in while there is no name, unless it only repeats the address; a Name
        // that comes later replaces it.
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
        // Rebuilt as the advertising bytes a scanner would see: length, 0xFF for manufacturer
        // data, the company number low byte first, then the data. The length counts the type and
        // the company too: 2 bytes AA BB of company 0x0102 give 05 FF 02 01 AA BB, and 252 bytes
        // give 255, the most a length byte holds.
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
    // A device without a name is nothing the list could show. One announced while a search
    // restarts (discovery has begun, the search not yet) is reported once the search is on.
    if (report && d.adapter == adapter_ && !d.name.empty()) {
        if (scanning() && !discovering()) {
            // A device seen again keeps its first number, so it is reported once, in its first
            // place, with the newest values.
            if (!d.heldReport) d.heldReport = ++reportsHeld_;
        } else {
            PeripheralFound(d.address, d.name, d.rssi, d.advertisingData);
        }
    }
}

void BluezRadio::OnValue(const std::string& path, const sdbus::Variant& value) {
    if (!value.containsValueOfType<std::vector<std::uint8_t>>()) {
        return DropInput("a value of " + path + " is '" + value.peekValueType() + "', not bytes");
    }
    const auto bytes = value.get<std::vector<std::uint8_t>>();
    if (bytes.size() > kMaxValue) {
        return DropInput("a value of more than " + std::to_string(kMaxValue) + " bytes from " + path);
    }
    OnValue(path, std::span<const std::uint8_t>(bytes));
}

void BluezRadio::OnValue(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Both ways in have found the path in the table, so [] adds nothing.
    const Characteristic& c = characteristics_[path];
    if (c.notify) return;  // its socket brings them
    auto s = services_.find(c.service);
    if (s == services_.end()) return;
    Link* p = FindByPath(s->second.device);
    if (!p || p->state != Peripheral::State::Connected || !SubscriptionTo(*p, c.uuid)) return;  // a radio passes nothing on
    ValueNotified(*p, c.uuid, bytes);
}

// A characteristic's PropertiesChanged read straight off the message: a Value is read a byte at
// a time and given up past what a characteristic carries, so a value of megabytes is never
// copied (the dictionary as a whole would be, twice).
void BluezRadio::ReadValueChange(const std::string& path, sdbus::Message& m) {
    m.enterContainer("{sv}");
    while (m.enterDictEntry("sv")) {
        std::string key;
        m >> key;
        std::string type, contents;
        m.peekType(type, contents);
        if (key == "Value" && !characteristics_.count(path)) {
            return DropInput("a value of the unknown characteristic " + path);
        }
        if (key != "Value" || contents != "ay") {
            if (key == "Value") return DropInput("a value of " + path + " is '" + contents + "', not bytes");
            sdbus::Variant other;  // Notifying and the like: small, and not ours to read
            m >> other;
            m.exitDictEntry();
            continue;
        }
        m.enterVariant("ay");
        m.enterContainer("y");
        valueBuffer_.clear();
        std::uint8_t byte = 0;
        // The reading turns false after the last byte. Exactly kMaxValue bytes pass; the next one
        // finds the buffer full and the value is dropped whole.
        while (m >> byte) {
            if (valueBuffer_.size() == kMaxValue) {
                return DropInput("a value of more than " + std::to_string(kMaxValue) + " bytes from " + path);
            }
            valueBuffer_.push_back(byte);
        }
        // Running off the end of the array leaves the message marked as ended; without this the
        // loop above would take the mark for the end of the dictionary.
        m.clearFlags();
        m.exitContainer();
        m.exitVariant();
        m.exitDictEntry();
        OnValue(path, std::span<const std::uint8_t>(valueBuffer_));
    }
}

// ---- peripherals ----------------------------------------------------------------------------

BluezRadio::Link* BluezRadio::FindLink(std::string_view address) { return static_cast<Link*>(Find(address, true)); }

BluezRadio::Link* BluezRadio::FindByPath(const std::string& path) {
    for (auto& p : peripherals()) {
        // NewPeripheral makes nothing but Links, which this cast rests on. Closed ones are passed
        // over, so a late signal about an ended link finds nobody.
        auto& link = static_cast<Link&>(*p);
        if (link.state != Peripheral::State::Closed && link.path == path) return &link;
    }
    return nullptr;
}

// Compares what bluetoothd says of a device with the state of its link and makes the steps that
// are due. Signals, the answer to Connect and OpenLink call it in whatever order they come; a
// repeat finds nothing left to do.
void BluezRadio::DeviceChanged(const std::string& path) {
    Link* p = FindByPath(path);
    if (!p) return;
    auto it = devices_.find(path);
    if (it == devices_.end()) return Lose(*p, "the device is gone");
    const Device& d = it->second;
    if (p->state == Peripheral::State::Connecting && d.connected) {
        Detail("connected to " + p->address);  // the face says "Connected to NAME (ADDRESS)"
        p->servicesDeadline = Now() + options_.servicesTimeout;
        LinkUp(*p);
    } else if (p->state == Peripheral::State::Connected && !d.connected) {
        return Lose(*p, "the link dropped");
    }
    // Not an else: a device that is connected and resolved already goes through both steps in the
    // same call.
    if (p->state == Peripheral::State::Connected && d.servicesResolved && !p->servicesReported) ReportServices(*p);
}

void BluezRadio::ReportServices(Link& p) {
    // Set first: PumpWrites holds early writes back while it is false, and DeviceChanged does not
    // report the services a second time.
    p.servicesReported = true;
    PumpWrites();  // what the face wrote while the services were being resolved
    for (const auto& [servicePath, s] : services_) {
        if (s.device != p.path) continue;
        ServiceFound(p, s.uuid);
        // Goes by object path, not by UUID, so two services with the same UUID keep their own
        // characteristics apart.
        for (const auto& [path, c] : characteristics_) {
            if (c.service == servicePath) CharacteristicFound(p, s.uuid, c.uuid);
        }
    }
}

// Returns the first fit in path order. path, when asked for, points at the key inside the table
// and is good until that entry is erased, so whoever needs it later has to copy it.
const BluezRadio::Characteristic* BluezRadio::FindCharacteristic(std::string_view address, std::string_view serviceUUID,
                                                                 std::string_view characteristicUUID, const std::string** path) {
    Link* p = FindLink(address);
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
    // Strictly first in, first out: a front that has to wait holds back what is behind it, for
    // other links too, which keeps the order of writing. Poll, an answer to a write or to
    // AcquireWrite, and ReportServices set it going again.
    while (!writes_.empty() && connection_) {
        PendingWrite& front = writes_.front();
        if (front.path.empty()) {
            // Written before bluetoothd had resolved the dongle's services: it waits for them.
            Link* p = FindLink(front.address);
            if (p && !p->servicesReported) return;
            const std::string* path = nullptr;
            if (p && FindCharacteristic(front.address, front.service, front.characteristic, &path)) front.path = *path;
            if (front.path.empty()) {
                DropWrite(front.address, p ? "no such characteristic" : "not connected");
                writes_.pop_front();
                continue;
            }
        }
        const Sent sent = TrySend(front.path, front.data);
        if (sent == Sent::Wait) return;
        if (sent == Sent::TooLong) DropWrite(front.address, "longer than the link's packets");
        writes_.pop_front();
    }
}

BluezRadio::Sent BluezRadio::TrySend(const std::string& path, std::span<const std::uint8_t> data) {
    auto it = characteristics_.find(path);
    if (it != characteristics_.end()) {
        Characteristic& c = it->second;
        // AcquireWrite sets Asking before the answer is in, so the first write to a characteristic
        // waits on the next line until that answer decides between the socket and the bus.
        if (c.writeState == Acquired::Untried) AcquireWrite(path);
        if (c.writeState == Acquired::Asking) return Sent::Wait;  // the socket or the bus: its answer says
        if (c.write) {
            if (writesInFlight_ > 0) return Sent::Wait;  // those on the bus go first
            if (data.size() > c.writeMax) return Sent::TooLong;
            // One send makes one packet and so one write. MSG_NOSIGNAL turns a socket closed by
            // bluetoothd into an error; without it the process would get SIGPIPE.
            if (::send(c.write.fd(), data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return Sent::Sent;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Sent::Wait;
            Detail("writes to " + path + " go over the bus now: their socket failed (" + std::strerror(errno) + ")");
            // The write is not lost: with the socket given up, it goes on below to the bus in the
            // same call.
            c.write.Close();
            c.writeState = Acquired::Refused;
        }
    }
    if (writesInFlight_ >= options_.maxWritesInFlight) return Sent::Wait;
    SendWrite(path, data);
    return Sent::Sent;
}

void BluezRadio::SendWrite(const std::string& path, std::span<const std::uint8_t> data) {
    // A write of the kind "command": without response from the dongle.
    static const std::map<std::string, sdbus::Variant> kCommand{{"type", sdbus::Variant(std::string("command"))}};
    if (!connection_) return;
    writeBuffer_.assign(data.begin(), data.end());
    // Counted before the call. If Call cannot send, it queues the same handler with an error,
    // which takes the count back and moves the queue on.
    ++writesInFlight_;
    Call(kBluez, path, kCharacteristic1, "WriteValue", [this](sdbus::MethodCall& call) { call << writeBuffer_ << kCommand; },
         [this](sdbus::MethodReply*, const sdbus::Error* e) {
             if (writesInFlight_ > 0) --writesInFlight_;
             if (e && CountDroppedWrite()) Warn("a write failed: " + ErrorText(*e));
             PumpWrites();
         });
}

// ---- the characteristics' sockets -------------------------------------------------------------

BluezRadio::Link* BluezRadio::LinkOf(const Characteristic& c) {
    // From the characteristic to its service, the service's device and the link on that device; a
    // gap on the way or a link not connected gives null.
    auto s = services_.find(c.service);
    if (s == services_.end()) return nullptr;
    Link* p = FindByPath(s->second.device);
    return p && p->state == Peripheral::State::Connected ? p : nullptr;
}

void BluezRadio::AcquireNotify(const std::string& path, const std::shared_ptr<NotificationStateHandler>& onState,
                               const std::string& address) {
    auto it = characteristics_.find(path);
    if (it == characteristics_.end()) return;
    // Set before the answer, so a StartNotifications that comes meanwhile does not ask a second
    // time.
    it->second.notifyState = Acquired::Asking;
    Call(
        kBluez, path, kCharacteristic1, "AcquireNotify", [](sdbus::MethodCall& call) { call << NoOptions(); },
        [this, path, onState, address](sdbus::MethodReply* reply, const sdbus::Error* e) {
            auto c = characteristics_.find(path);
            if (c == characteristics_.end()) return;
            std::string why;
            std::uint16_t mtu = 0;
            if (const int socket = AcquiredSocket(reply, e, mtu, why); socket >= 0) {
                c->second.notify = PacketSocket(socket);
                c->second.notifyState = Acquired::Held;
                if (std::find(acquired_.begin(), acquired_.end(), path) == acquired_.end()) acquired_.push_back(path);
                if (onState && *onState)
                    Queue([onState, address] { (*onState)(address, engine::radio_status::kNotificationsOn); });
                return;
            }
            c->second.notifyState = Acquired::Refused;
            Detail("notifications of " + path + " come over the bus: AcquireNotify: " + why);
            StartNotify(path, onState, address);
        });
}

void BluezRadio::StartNotify(const std::string& path, const std::shared_ptr<NotificationStateHandler>& onState,
                             const std::string& address) {
    // Values can come before StartNotify's answer does; the core passes them on from now.
    Call(kBluez, path, kCharacteristic1, "StartNotify", nullptr,
         [this, onState, address, path](sdbus::MethodReply*, const sdbus::Error* e) {
             if (e && e->getName() != "org.bluez.Error.InProgress") {
                 auto c = characteristics_.find(path);
                 const std::string line = "notifications of " + path + " did not start: " + ErrorText(*e);
                 // A link that went meanwhile says so itself.
                 if (c != characteristics_.end() && LinkOf(c->second)) Warn(line);
                 else Detail(line);
                 return;
             }
             // onState is null when ReadNotifications falls back to the bus; the subscriber is not
             // told a second time.
             if (onState && *onState)
                 Queue([onState, address] { (*onState)(address, engine::radio_status::kNotificationsOn); });
         });
}

void BluezRadio::AcquireWrite(const std::string& path) {
    auto it = characteristics_.find(path);
    if (it == characteristics_.end() || !connection_) return;
    it->second.writeState = Acquired::Asking;
    Call(
        kBluez, path, kCharacteristic1, "AcquireWrite", [](sdbus::MethodCall& call) { call << NoOptions(); },
        [this, path](sdbus::MethodReply* reply, const sdbus::Error* e) {
            auto c = characteristics_.find(path);
            // A write may be waiting at the front for this answer. With its characteristic gone
            // TrySend no longer sees Asking, so the queue can move.
            if (c == characteristics_.end()) return PumpWrites();
            std::string why;
            std::uint16_t mtu = 0;
            if (const int socket = AcquiredSocket(reply, e, mtu, why); socket >= 0) {
                c->second.write = PacketSocket(socket);
                c->second.writeState = Acquired::Held;
                // Bounded both ways: what every link carries, and what a value may hold.
                c->second.writeMax = std::min(std::max<std::size_t>(mtu, kMinMtu) - kAttHeader, kMaxValue);
                if (std::find(acquired_.begin(), acquired_.end(), path) == acquired_.end()) acquired_.push_back(path);
            } else {
                c->second.writeState = Acquired::Refused;
                Detail("writes to " + path + " go over the bus: AcquireWrite: " + why);
            }
            PumpWrites();
        });
}

void BluezRadio::ReadSockets(double now) {
    // A hung-up link stays until its writes are read and none is queued for it, or its deadline
    // passes. i stays where it is after an erase, as the next entry has moved there.
    for (std::size_t i = 0; i < closing_.size();) {
        if (now < closing_[i].deadline && (UnreadWrites(closing_[i].path) || WritesWaitFor(closing_[i].address))) {
            ++i;
            continue;
        }
        const Closing c = std::move(closing_[i]);
        closing_.erase(closing_.begin() + static_cast<std::ptrdiff_t>(i));
        Disconnect(c.path, c.address);
    }
    for (std::size_t i = 0; i < acquired_.size();) {
        auto it = characteristics_.find(acquired_[i]);
        Link* link = it == characteristics_.end() ? nullptr : LinkOf(it->second);
        if (!link && it != characteristics_.end()) {
            auto s = services_.find(it->second.service);
            // The link is no longer connected, yet its last writes may still be in the socket; it
            // stays open until the loop above has sent the Disconnect.
            const bool lingers = s != services_.end() && std::any_of(closing_.begin(), closing_.end(), [&](const Closing& c) {
                                     return c.path == s->second.device;
                                 });
            if (lingers) {
                ++i;
                continue;
            }
            // The link is gone: so is what bluetoothd gave for it; a new one asks again.
            Characteristic& c = it->second;
            c.notify.Close();
            c.write.Close();
            c.notifyState = c.writeState = Acquired::Untried;
        }
        if (!link) {
            acquired_.erase(acquired_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (it->second.notify) ReadNotifications(it->first, it->second, *link);
        ++i;
    }
}

// One packet a notification, each paid for from the delivery's budget; the rest waits in the
// socket for the next frame.
void BluezRadio::ReadNotifications(const std::string& path, Characteristic& c, Link& link) {
    while (c.notify && link.state == Peripheral::State::Connected && Budget() > 0 && QueueEmpty()) {
        // MSG_TRUNC makes recv return the real length of a packet even when packet_ is too small
        // for it, so a value cut short is seen by n being larger than the buffer.
        const ssize_t n = ::recv(c.notify.fd(), packet_.data(), packet_.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // 0 bytes alone decide nothing: with the other end still there it is an empty value, which
        // goes on to ValueNotified like others.
        if (n < 0 || (n == 0 && PeerClosed(c.notify.fd()))) {
            c.notify.Close();
            c.notifyState = Acquired::Refused;
            // Mostly the link dropping, which the bus says in a moment; a StartNotify that fails
            // because of it says nothing more either.
            Detail("notifications of " + path + " come over the bus now: bluetoothd closed their socket");
            if (SubscriptionTo(link, c.uuid)) StartNotify(path, nullptr, link.address);
            return;
        }
        Take();
        if (static_cast<std::size_t>(n) > packet_.size()) {
            DropInput("a value of more than " + std::to_string(kMaxValue) + " bytes from " + path);
            continue;
        }
        ValueNotified(link, c.uuid, std::span<const std::uint8_t>(packet_.data(), static_cast<std::size_t>(n)));
    }
}

bool BluezRadio::WritesWaitFor(const std::string& address) const {
    // By address and not by path, because a write queued before the services were resolved has no
    // path yet.
    return std::any_of(writes_.begin(), writes_.end(), [&](const PendingWrite& w) { return w.address == address; });
}

bool BluezRadio::UnreadWrites(const std::string& devicePath) {
    for (const std::string& path : acquired_) {
        auto it = characteristics_.find(path);
        if (it == characteristics_.end() || !it->second.write) continue;
        auto s = services_.find(it->second.service);
        if (s != services_.end() && s->second.device == devicePath && it->second.write.Unread() > 0) return true;
    }
    return false;
}

// ---- searching ------------------------------------------------------------------------------

void BluezRadio::SetPowered(bool on) {
    if (adapter_.empty()) {
        Warn(std::string("cannot turn Bluetooth ") + (on ? "on" : "off") + ": there is no adapter");
        return;
    }
    Call(kBluez, adapter_, kProperties, "Set",
         [&](sdbus::MethodCall& call) { call << std::string(kAdapter1) << std::string("Powered") << sdbus::Variant(on); },
         [this, on](sdbus::MethodReply*, const sdbus::Error* e) {
             if (e) Warn(std::string("Bluetooth could not be turned ") + (on ? "on" : "off") + ": " + ErrorText(*e));
         });
}

void BluezRadio::StartDiscovery() {
    if (adapter_.empty()) return;
    // Until the answer comes, this keeps UpdateAdapter from taking the end of an earlier discovery
    // for the end of this search.
    discoveryCalled_ = true;
    // Devices appear before StartDiscovery is answered; they count from now.
    if (!restarting()) SetDiscovering(true);
    std::vector<std::string> uuids;
    // An entry that is not a full UUID is left out. With none left the filter carries no UUIDs,
    // and devices are not narrowed down by service.
    for (const std::string& u : searchFilter()) {
        if (ValidUUID(u)) uuids.push_back(Lower(u));
    }
    // Neither call waits for the other's answer; the bus keeps the order in which they are sent,
    // so the filter is in place first. A refused filter is a warning and StartDiscovery goes ahead
    // all the same.
    Call(kBluez, adapter_, kAdapter1, "SetDiscoveryFilter",
         [&](sdbus::MethodCall& call) {
             std::map<std::string, sdbus::Variant> filter{{"Transport", sdbus::Variant(std::string("le"))},
                                                          {"DuplicateData", sdbus::Variant(true)}};
             if (!uuids.empty()) filter.emplace("UUIDs", sdbus::Variant(uuids));
             call << filter;
         },
         [this](sdbus::MethodReply*, const sdbus::Error* e) {
             if (e) Warn("the discovery filter was refused: " + ErrorText(*e));
         });
    Call(kBluez, adapter_, kAdapter1, "StartDiscovery", nullptr, [this](sdbus::MethodReply*, const sdbus::Error* e) {
        discoveryCalled_ = false;
        if (!scanning()) return;
        if (e && e->getName() != "org.bluez.Error.InProgress") {
            // Bluetooth switched off as the search started: "Bluetooth is off" said it already.
            const auto a = adapters_.find(adapter_);
            if (a != adapters_.end() && !a->second.powered) {
                Detail("discovery did not start: " + ErrorText(*e));
            } else {
                Warn("discovery did not start: " + ErrorText(*e));
            }
            SearchFailed();
            return;
        }
        if (e) Log("discovery was already running");
        if (!restarting()) SetDiscovering(true);
    });
}

void BluezRadio::StopDiscovery() {
    SetDiscovering(false);
    discoveryCalled_ = false;
    if (adapter_.empty() || !adapters_[adapter_].discovering) return;
    Call(kBluez, adapter_, kAdapter1, "StopDiscovery", nullptr, [this](sdbus::MethodReply*, const sdbus::Error* e) {
        if (e) Log("StopDiscovery: " + ErrorText(*e));
    });
}

// ---- the plug-in's calls --------------------------------------------------------------------

void BluezRadio::Initialize(bool, bool, Action onInitialized, ErrorHandler onError) {
    onInitialized_ = std::move(onInitialized);
    onError_ = std::move(onError);
    initializing_ = true;
    // The connection outlives DeInitialize, so a second Initialize finds it, with its matches, in
    // place.
    if (!connection_) {
        const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        const std::string address = !options_.busAddress.empty() ? options_.busAddress : env ? env : "";
        try {
            connection_ = address.empty() ? sdbus::createSystemBusConnection()
                                          : sdbus::createSessionBusConnectionWithAddress(address);
            auto onSignal = [this](sdbus::Message& m) { OnSignal(m); };
            // The matches are in place before anything is asked, so a change that falls between
            // GetManagedObjects and its handling arrives as a signal. The first two do not name a
            // sender; OnSignal compares it with owner_.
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
    // What is known is kept current by signals, so a repeated Initialize is decided at once by
    // Finish from the tables.
    if (objectsRead_ && !owner_.empty()) return Finish(true, {});
    Call(kBus, "/org/freedesktop/DBus", kBus, "GetNameOwner",
         [](sdbus::MethodCall& call) { call << std::string(kBluez); },
         [this](sdbus::MethodReply* reply, const sdbus::Error* e) {
             if (!reply) {
                 // Not the end of it: when bluetoothd appears later, OnNameOwnerChanged reads its
                 // objects, and another Initialize can then finish from the tables.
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
    for (auto& p : peripherals()) {
        // Sent without waiting and without a handler. The state is then set to Closed here, so
        // later signals about the device find no link.
        if (p->state != Peripheral::State::Closed) Call(kBluez, static_cast<Link&>(*p).path, kDevice1, "Disconnect", nullptr, nullptr);
        p->state = Peripheral::State::Closed;
    }
    for (const Closing& c : closing_) Disconnect(c.path, c.address);
    closing_.clear();
    initialized_ = false;
    initializing_ = false;
    if (onDeInitialized) Queue(std::move(onDeInitialized));
}

bool BluezRadio::IsBluetoothEnabled() {
    auto it = adapters_.find(adapter_);
    return it != adapters_.end() && it->second.powered;
}

std::shared_ptr<RadioCore::Peripheral> BluezRadio::NewPeripheral(std::string_view address, std::string& why) {
    auto link = std::make_shared<Link>();
    for (const auto& [dp, d] : devices_) {
        if (d.address != address || d.adapter != adapter_) continue;
        link->path = dp;
        link->name = d.name;
    }
    if (!link->path.empty()) return link;
    why = "no such device";
    return nullptr;
}

bool BluezRadio::OpenLink(const std::shared_ptr<Peripheral>& p, std::string&) {
    const std::string path = static_cast<Link&>(*p).path;
    std::erase_if(closing_, [&](const Closing& c) { return c.path == path; });  // connected again: not to be ended
    // The answer can take as long as connectTimeout; a weak pointer lets the peripheral go in the
    // meantime, and the handler then does nothing.
    std::weak_ptr<Peripheral> weak = p;
    Call(kBluez, path, kDevice1, "Connect", nullptr,
         [this, weak](sdbus::MethodReply*, const sdbus::Error* e) {
             auto peripheral = weak.lock();
             if (!peripheral || peripheral->state == Peripheral::State::Closed) return;
             if (e) return Lose(*peripheral, "Connect failed: " + ErrorText(*e));
             // The answer alone does not make the link: DeviceChanged looks at Connected in the
             // table, which a signal sets. If the signal comes after the answer, the step is made
             // then.
             DeviceChanged(static_cast<Link&>(*peripheral).path);
         },
         options_.connectTimeout);
    DeviceChanged(path);  // already connected by another program: no need to wait
    return true;
}

void BluezRadio::CloseLink(Peripheral& p) {
    const std::string& path = static_cast<Link&>(p).path;
    // What the face wrote last still goes: bluetoothd reads the socket before the link ends.
    if (UnreadWrites(path) || WritesWaitFor(p.address)) {
        // ReadSockets sends the Disconnect: hung up at 20.0, it goes out when the writes are read,
        // or in the first Poll from 20.5 on.
        closing_.push_back(Closing{path, p.address, Now() + kLingerSeconds});
        return;
    }
    Disconnect(path, p.address);
}

void BluezRadio::Disconnect(const std::string& path, const std::string& address) {
    Call(kBluez, path, kDevice1, "Disconnect", nullptr, [this, address](sdbus::MethodReply*, const sdbus::Error* e) {
        if (e) Log("Disconnect " + address + ": " + ErrorText(*e));
    });
}

bool BluezRadio::StartNotifications(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                                    const std::shared_ptr<NotificationStateHandler>& onState, std::string& why) {
    const std::string* found = nullptr;
    if (!FindCharacteristic(p.address, serviceUUID, characteristicUUID, &found)) {
        why = "no such characteristic";
        return false;
    }
    // A copy, since found points into the table and the handlers of the calls below run after this
    // returns.
    const std::string path = *found;
    Characteristic& c = characteristics_.find(path)->second;
    if (c.notifyState == Acquired::Held || c.notifyState == Acquired::Asking) {
        if (*onState) Queue([onState, a = p.address] { (*onState)(a, engine::radio_status::kNotificationsOn); });
    } else if (c.notifyState == Acquired::Refused) {
        StartNotify(path, onState, p.address);
    } else {
        AcquireNotify(path, onState, p.address);
    }
    return true;
}

// Returns null when the write was sent or queued, otherwise the reason for refusing it. A queued
// write can still be given up later, when PumpWrites finds no characteristic for it or the packet
// is too long for the link.
const char* BluezRadio::WriteValue(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                                   std::span<const std::uint8_t> data) {
    const std::string* path = nullptr;
    const Characteristic* c = FindCharacteristic(p.address, serviceUUID, characteristicUUID, &path);
    // Before the services are resolved there is nothing to write to yet; the write waits.
    const bool early = !c && !static_cast<Link&>(p).servicesReported;
    if (!c && !early) return "no such characteristic";
    if (data.size() > kMaxValue) return "longer than a value";
    if (writes_.size() >= options_.maxQueuedWrites) return "too many writes are waiting";
    // The direct way is open with an empty queue alone; otherwise this write would overtake those
    // waiting.
    if (!early && writes_.empty()) {
        const Sent sent = TrySend(*path, data);
        if (sent == Sent::Sent) return nullptr;
        if (sent == Sent::TooLong) return "longer than the link's packets";
    }
    // The data is copied, as the span is the caller's. An empty path marks an early write; its
    // UUIDs are kept so PumpWrites can find the characteristic once the services are known.
    PendingWrite w{early ? std::string() : *path, std::vector<std::uint8_t>(data.begin(), data.end()), p.address, {}, {}};
    if (early) {
        w.service = std::string(serviceUUID);
        w.characteristic = std::string(characteristicUUID);
    }
    writes_.push_back(std::move(w));
    PumpWrites();
    return nullptr;
}

}  // namespace platform::radio::bluez
