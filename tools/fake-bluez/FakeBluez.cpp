/*
 * Plays the part of bluetoothd on a D-Bus connection: it exports an adapter, its devices and their
 * GATT objects, runs a scenario against the face that connects, and checks what the face writes.
 * Step is the engine: it takes in the sockets and bus calls, runs due timers, and lets Drive send
 * what the scenario has ready. A session goes from Connect through MakeGatt and Subscribe to
 * EndSession, with SetValue as the way out and Written as the way in. Timers carry the device's
 * generation, so those of an ended session do nothing. Applications registered by other programs
 * become devices too, with calls and values relayed.
 */
#include "FakeBluez.h"

#include <sdbus-c++/sdbus-c++.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "engine/DongleProtocol.h"
#include "platform/radio/loopback/DongleDirectory.h"

namespace fake_bluez {

using engine::dongle::kReadCharacteristicUUID;
using engine::dongle::kServiceUUID;
using engine::dongle::kWriteCharacteristicUUID;

namespace {

// Clients look these names up literally, so they have to match BlueZ's and the D-Bus standard's to
// the letter.
constexpr const char* kBluez = "org.bluez";
constexpr const char* kAdapter1 = "org.bluez.Adapter1";
constexpr const char* kDevice1 = "org.bluez.Device1";
constexpr const char* kService1 = "org.bluez.GattService1";
constexpr const char* kCharacteristic1 = "org.bluez.GattCharacteristic1";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kGattManager1 = "org.bluez.GattManager1";
constexpr const char* kAdvertisingManager1 = "org.bluez.LEAdvertisingManager1";
constexpr const char* kAdvertisement1 = "org.bluez.LEAdvertisement1";

using Props = std::map<std::string, sdbus::Variant>;
using Reply = std::shared_ptr<sdbus::Result<>>;

// BluezError("NotReady", ...) becomes org.bluez.Error.NotReady; clients tell failures apart by
// that name, not by the text.
sdbus::Error BluezError(const char* name, const char* text) { return sdbus::Error(std::string("org.bluez.Error.") + name, text); }

// A signal that tells clients what went away fails when the bus itself is going away (a
// shutdown race); nobody is left to hear it then, and it must not end the fake from inside a
// bus callback.
template <class Emit>
void Quietly(Emit&& emit) {
    // Only sdbus::Error is swallowed; another exception from emit still gets out.
    try {
        emit();
    } catch (const sdbus::Error&) {
    }
}

// The ATT MTU an acquired characteristic reports: a link with the data length extension.
constexpr std::uint16_t kAcquiredMtu = 247;

// One end of a pair of packet sockets for an acquired characteristic, the other end for the
// caller; -1 and -1 when the system has none to give.
std::pair<int, int> PacketPair() {
    // SOCK_SEQPACKET keeps packet borders, so one send is one value and one recv is one write.
    // Both ends are non-blocking, because a full or empty socket must not stall the single loop
    // that serves everything.
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return {-1, -1};
    return {ends[0], ends[1]};
}

void CloseFd(int& fd) {
    // The -1 left behind is what the other methods read as "not acquired", and it makes a second
    // call harmless.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The third and fourth bytes carry the low 16 bits of i, high byte first: ping 300 carries 0x01
// 0x2C, and ping 65536 carries 0 again. Written undoes this wrapping when it matches answers.
std::vector<std::uint8_t> PingOf(int i) {
    return {engine::dongle::kFaceModuleType, 0x01, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i),
            engine::dongle::kPingCode};
}

}  // namespace

// A colon is not allowed in a D-Bus object path, so AA:BB:CC:DD:EE:FF ends in
// dev_AA_BB_CC_DD_EE_FF.
std::string DevicePath(const std::string& address) {
    std::string path = std::string(kAdapterPath) + "/dev_" + address;
    std::replace(path.begin(), path.end(), ':', '_');
    return path;
}

// One dongle and the state of its link. The device object exists while the dongle is visible to
// clients, the GATT objects from the end of resolving until the link ends, and run during a
// session with a dongle of our own. Bus handlers and timers hold plain pointers to a Device, so it
// must stay at its address; devices_ owns it through a unique_ptr and no entry is erased here.
struct FakeBluez::Device {
    FakeDongle dongle;
    std::string path;
    std::unique_ptr<sdbus::IObject> object, service, readChar, writeChar;
    int rssi = -60;
    // They become true in this order, connecting giving way to connected; EndSession clears them
    // together. notifying covers both StartNotify and an acquired socket.
    bool connecting = false, connected = false, resolved = false, notifying = false;
    // Our ends of the sockets of AcquireNotify and AcquireWrite; -1 while not acquired.
    int notifyFd = -1, writeFd = -1;
    std::deque<std::vector<std::uint8_t>> backlog;  // values a full notify socket takes later
    // What ReadValue and the Value properties return: the value last sent to the face and the one
    // last written by it.
    std::vector<std::uint8_t> readValue, writeValue;
    std::uint64_t generation = 0;  // a new one on each connection: timers of an old one do nothing
    int session = 0;
    std::unique_ptr<platform::radio::ScenarioEngine> run;
    std::vector<std::string> unreported;  // the run's failures not yet said
    // Each misbehaviour happens once in a session; Connect clears these for the next one.
    bool dropFired = false, restartFired = false, floodFired = false, wrongFired = false;
    struct {
        bool active = false, failed = false;
        int total = 0, sent = 0, answered = 0;
        // Starts at -1 so that the first answer looked for is the one to ping 0.
        int last = -1;          // the ping answered last
        double started = 0, lastHeard = 0;
    } flood;
    std::vector<std::vector<std::uint8_t>> writes;  // the first kKeptWrites of them
    std::size_t writeCount = 0;
    // A dongle that is an application registered by another program (zelto-dongle-sim --radio
    // bluez): its GATT calls go on to that program's objects, its values come from them.
    struct Remote {
        // owner is the unique bus name of the program, the key by which Gone finds its devices.
        std::string owner, readPath, writePath;
        std::unique_ptr<sdbus::IProxy> read, write;
        // Holds the match on the program's value signals, which lasts as long as this slot.
        sdbus::Slot values;
    };
    std::unique_ptr<Remote> remote;
    bool gone = false;  // its program left the bus: kept (timers may name it) but never shown again
};

// What is known of a registered application once its objects have been read: who owns it and where
// its two dongle characteristics are. It is matched with an advertisement of the same owner in
// Advertise.
struct FakeBluez::Application {
    std::string owner, path, readPath, writePath;
};

// Prepares the devices without touching the bus; Start does the exporting. A clock can be handed
// in, otherwise seconds of the steady clock are used.
FakeBluez::FakeBluez(sdbus::IConnection& bus, FakeOptions options, platform::radio::Scenario scenario,
                     std::ostream& transcript, std::function<double()> clock)
    : bus_(bus), options_(std::move(options)), scenario_(std::move(scenario)), out_(transcript),
      clock_(clock ? std::move(clock) : [] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      }),
      powered_(options_.poweredAtStart) {
    // Zero of the time stamps in the transcript.
    started_ = clock_();
    for (const auto& dongle : options_.dongles) {
        auto d = std::make_unique<Device>();
        d->dongle = dongle;
        d->path = DevicePath(dongle.address);
        d->rssi = dongle.rssi;
        devices_.push_back(std::move(d));
    }
}

// The objects go while the connection is still there, characteristics before the service and that
// before the device. An error on giving up the name is swallowed, since a destructor must not
// throw.
FakeBluez::~FakeBluez() {
    for (auto& d : devices_) {
        CloseFd(d->notifyFd);
        CloseFd(d->writeFd);
        d->readChar.reset();
        d->writeChar.reset();
        d->service.reset();
        d->object.reset();
    }
    adapter_.reset();
    if (nameOwned_) {
        try {
            bus_.releaseName(kBluez);
        } catch (const sdbus::Error&) {
        }
    }
}

// With quiet set, only lines marked always get through. Each line is flushed so that a transcript
// read by another program, or cut off by a kill, is complete up to its last event.
void FakeBluez::Line(const std::string& text, bool always) {
    if (options_.quiet && !always) return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%9.3f] ", Now() - started_);
    out_ << stamp << text << '\n';
    out_.flush();
}

// Both counts the failure and prints it, even when quiet.
void FakeBluez::Fail(const std::string& text) {
    failures_.Add(text);
    Line("FAIL " + text, true);
}

// Ended sessions are in passedBefore_ and running ones are asked. EndSession adds a run's count to
// the former and drops the run in one go, so nothing is counted twice.
int FakeBluez::passed() const {
    int n = passedBefore_;
    for (const auto& d : devices_) {
        if (d->run) n += d->run->passed();
    }
    return n;
}

// A dongle whose program left is passed over: the program may come back under the same name, which
// gives a new device with the same address.
std::size_t FakeBluez::writeCount(const std::string& address) const {
    for (const auto& d : devices_) {
        if (d->dongle.address == address && !d->gone) return d->writeCount;
    }
    return 0;
}

const std::vector<std::vector<std::uint8_t>>& FakeBluez::writes(const std::string& address) const {
    // Something to refer to when the address is unknown, as the method returns a reference.
    static const std::vector<std::vector<std::uint8_t>> none;
    for (const auto& d : devices_) {
        if (d->dongle.address == address && !d->gone) return d->writes;
    }
    return none;
}

bool FakeBluez::notifyAcquired(const std::string& address) const {
    for (const auto& d : devices_) {
        if (d->dongle.address == address && !d->gone) return d->notifyFd >= 0;
    }
    return false;
}

bool FakeBluez::writeAcquired(const std::string& address) const {
    for (const auto& d : devices_) {
        if (d->dongle.address == address && !d->gone) return d->writeFd >= 0;
    }
    return false;
}

// Returns the device in view under this address, or nullptr. The pointer is borrowed from
// devices_.
FakeBluez::Device* FakeBluez::Find(const std::string& address) {
    for (auto& d : devices_) {
        if (d->dongle.address == address && !d->gone) return d.get();
    }
    return nullptr;
}

// Returns false with a text in error when the bus refuses, for instance because another program
// already owns org.bluez.
bool FakeBluez::Start(std::string& error) {
    try {
        // The object manager and the adapter are in place before the name is requested, so a
        // client that reacts to the name's appearance finds them at once.
        bus_.addObjectManager("/", sdbus::floating_slot);
        if (!options_.noAdapter) MakeAdapter();
        bus_.requestName(kBluez);
        nameOwned_ = true;
        // A program whose application we serve may leave without a word.
        ownerWatch_ = bus_.addMatch("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged'",
                                    [this](sdbus::Message& m) {
                                        std::string name, oldOwner, newOwner;
                                        try {
                                            m >> name >> oldOwner >> newOwner;
                                        } catch (const sdbus::Error&) {
                                            return;
                                        }
                                        try {
                                            // A name with a leading colon belongs to a single
                                            // connection, and an empty new owner means that
                                            // connection is closed: ":1.42" with no new owner
                                            // leads to Gone(":1.42"). Well-known names are passed
                                            // over, because applications are recorded by the
                                            // sender's unique name.
                                            if (!name.empty() && name[0] == ':' && newOwner.empty()) Gone(name);
                                        } catch (const sdbus::Error& e) {
                                            // Caught here so that an error while cleaning up after
                                            // one program does not leave the bus callback.
                                            Line("the bus failed while " + name + " left: " + e.getMessage(), true);
                                        }
                                    });
    } catch (const sdbus::Error& e) {
        error = "cannot serve org.bluez: " + e.getName() + " " + e.getMessage();
        return false;
    }
    Line(std::string("serving org.bluez") + (options_.noAdapter ? " without an adapter" : "") + " with " +
             std::to_string(devices_.size()) + " dongle(s); Bluetooth " + (powered_ ? "on" : "off"),
         true);
    return true;
}

// ---- the adapter -----------------------------------------------------------------------------

void FakeBluez::MakeAdapter() {
    // Everything is registered on the object first; finishRegistration exports it and the signal
    // after that announces it. The handlers capture this, so the adapter object must not outlive
    // the fake.
    adapter_ = sdbus::createObject(bus_, kAdapterPath);
    auto& o = *adapter_;
    o.registerMethod("StartDiscovery").onInterface(kAdapter1).implementedAs([this] {
        if (!powered_) throw BluezError("NotReady", "Resource Not Ready");
        if (discovering_) throw BluezError("InProgress", "Operation already in progress");
        discovering_ = true;
        adapter_->emitPropertiesChangedSignal(kAdapter1, {"Discovering"});
        Line("discovery started");
        // Devices come into view with the first discovery and stay after it stops. One taken away
        // by RemoveDevice has no object and is made again here.
        for (auto& d : devices_) {
            if (!d->object && !d->gone) MakeDevice(*d);
        }
        // The first change of signal strength follows half a second later; after that Step sends
        // one about each second.
        nextRssi_ = Now() + 0.5;
    });
    o.registerMethod("StopDiscovery").onInterface(kAdapter1).implementedAs([this] {
        if (!powered_) throw BluezError("NotReady", "Resource Not Ready");
        if (!discovering_) throw BluezError("Failed", "No discovery started");
        discovering_ = false;
        adapter_->emitPropertiesChangedSignal(kAdapter1, {"Discovering"});
        Line("discovery stopped");
    });
    o.registerMethod("SetDiscoveryFilter").onInterface(kAdapter1).withInputParamNames("filter").implementedAs([](const Props& filter) {
        // The filter is checked for known keys and the right types and then dropped: what
        // discovery shows does not depend on it. A key that is not in the list ends at false and
        // is refused.
        for (const auto& [key, value] : filter) {
            const bool ok = key == "Transport"       ? value.containsValueOfType<std::string>()
                            : key == "UUIDs"         ? value.containsValueOfType<std::vector<std::string>>()
                            : key == "RSSI"          ? value.containsValueOfType<std::int16_t>()
                            : key == "Pathloss"      ? value.containsValueOfType<std::uint16_t>()
                            : key == "DuplicateData" ? value.containsValueOfType<bool>()
                            : key == "Discoverable"  ? value.containsValueOfType<bool>()
                            : key == "Pattern"       ? value.containsValueOfType<std::string>()
                                                     : false;
            if (!ok) throw BluezError("InvalidArguments", "Invalid arguments in method call");
            if (key == "Transport") {
                // The type was checked just above, so this get cannot meet a variant of another
                // kind.
                const auto t = value.get<std::string>();
                if (t != "auto" && t != "bredr" && t != "le") throw BluezError("InvalidArguments", "Invalid arguments in method call");
            }
        }
    });
    o.registerMethod("RemoveDevice").onInterface(kAdapter1).withInputParamNames("device").implementedAs([this](const sdbus::ObjectPath& path) {
        for (auto& d : devices_) {
            // A path that is unknown, or whose device is not in view, falls through to
            // DoesNotExist.
            if (d->path != path || !d->object) continue;
            // Ends the session first, so that the client hears of the link and the GATT objects
            // before the device itself goes.
            if (d->connected) EndSession(*d, "the device was removed");
            Quietly([&] { d->object->emitInterfacesRemovedSignal(); });
            d->object.reset();
            return;
        }
        throw BluezError("DoesNotExist", "Does Not Exist");
    });
    o.registerMethod("GetDiscoveryFilters").onInterface(kAdapter1).implementedAs([] {
        return std::vector<std::string>{"UUIDs", "RSSI", "Pathloss", "Transport", "DuplicateData", "Discoverable", "Pattern"};
    });
    o.registerMethod("RegisterApplication").onInterface(kGattManager1).withInputParamNames("application", "options")
        .implementedAs([this](sdbus::Result<>&& result, const sdbus::ObjectPath& path, const Props&) {
            // The sender is read here because the current message is known only while the handler
            // runs. The result goes into a shared_ptr since it is answered later, from a reply
            // callback that has to be copyable.
            RegisterApplication(adapter_->getCurrentlyProcessedMessage()->getSender(), path,
                                std::make_shared<sdbus::Result<>>(std::move(result)));
        });
    o.registerMethod("UnregisterApplication").onInterface(kGattManager1).withInputParamNames("application")
        .implementedAs([this](const sdbus::ObjectPath& path) {
            const std::string owner = adapter_->getCurrentlyProcessedMessage()->getSender();
            // Owner and path must both match, so one program cannot unregister what another
            // registered.
            const auto n = std::erase_if(apps_, [&](const Application& a) { return a.owner == owner && a.path == path; });
            if (n == 0) throw BluezError("DoesNotExist", "Does Not Exist");
        });
    o.registerMethod("RegisterAdvertisement").onInterface(kAdvertisingManager1).withInputParamNames("advertisement", "options")
        .implementedAs([this](sdbus::Result<>&& result, const sdbus::ObjectPath& path, const Props&) {
            RegisterAdvertisement(adapter_->getCurrentlyProcessedMessage()->getSender(), path,
                                  std::make_shared<sdbus::Result<>>(std::move(result)));
        });
    o.registerMethod("UnregisterAdvertisement").onInterface(kAdvertisingManager1).withInputParamNames("advertisement")
        .implementedAs([](const sdbus::ObjectPath&) {});
    o.registerProperty("ActiveInstances").onInterface(kAdvertisingManager1).withGetter([this] {
        return static_cast<std::uint8_t>(advertisements_);
    });
    o.registerProperty("SupportedInstances").onInterface(kAdvertisingManager1).withGetter([this] {
        // Five instances less those in use, with the count capped at five first: seven in use
        // gives 0, not a negative number wrapped into a byte.
        return static_cast<std::uint8_t>(5 - std::min(advertisements_, 5));
    });
    o.registerProperty("SupportedIncludes").onInterface(kAdvertisingManager1).withGetter([] {
        return std::vector<std::string>{"tx-power", "appearance", "local-name"};
    });
    o.registerProperty("Address").onInterface(kAdapter1).withGetter([] { return std::string("00:1A:7D:DA:71:13"); });
    o.registerProperty("AddressType").onInterface(kAdapter1).withGetter([] { return std::string("public"); });
    o.registerProperty("Name").onInterface(kAdapter1).withGetter([] { return std::string("fake-bluez"); });
    o.registerProperty("Alias").onInterface(kAdapter1).withGetter([] { return std::string("fake-bluez"); });
    o.registerProperty("Class").onInterface(kAdapter1).withGetter([] { return std::uint32_t{0}; });
    o.registerProperty("Powered").onInterface(kAdapter1).withGetter([this] { return powered_; }).withSetter([this](const bool& on) {
        // Stands for a radio that is blocked: turning it on fails, while turning it off still
        // works.
        if (options_.refusePower && on) throw BluezError("Failed", "Blocked through rfkill");
        SetPowered(on);
    });
    o.registerProperty("Discoverable").onInterface(kAdapter1).withGetter([] { return false; });
    o.registerProperty("Pairable").onInterface(kAdapter1).withGetter([] { return false; });
    o.registerProperty("Discovering").onInterface(kAdapter1).withGetter([this] { return discovering_; });
    o.registerProperty("UUIDs").onInterface(kAdapter1).withGetter([] { return std::vector<std::string>{}; });
    o.finishRegistration();
    o.emitInterfacesAddedSignal();
}

void FakeBluez::SetPowered(bool on) {
    // Setting the value it already has sends no signal and ends no session.
    if (!adapter_ || on == powered_) return;
    powered_ = on;
    Line(std::string("Bluetooth turned ") + (on ? "on" : "off"), true);
    if (!on) {
        for (auto& d : devices_) {
            // Attempts still under way are ended as well; their timers then find a newer
            // generation.
            if (d->connected || d->connecting) EndSession(*d, "Bluetooth was turned off");
        }
        discovering_ = false;
        // Both properties go out in one signal, so a client does not see an adapter that is off
        // and still discovering.
        adapter_->emitPropertiesChangedSignal(kAdapter1, {"Powered", "Discovering"});
        return;
    }
    adapter_->emitPropertiesChangedSignal(kAdapter1, {"Powered"});
}

void FakeBluez::RemoveAdapter() {
    // Takes the tree down from the leaves: sessions, GATT objects, devices, then the adapter.
    // After this adapter_ is null, which SetPowered, Advertise and SendWrongTypes check for.
    if (!adapter_) return;
    Line("misbehaving: the adapter is unplugged", true);
    for (auto& d : devices_) {
        if (d->connected || d->connecting) EndSession(*d, "the adapter was unplugged");
        // EndSession has done this for devices with a link; a second call finds nothing left to
        // remove.
        RemoveGatt(*d);
        if (d->object) Quietly([&] { d->object->emitInterfacesRemovedSignal(); });
        d->object.reset();
    }
    Quietly([&] { adapter_->emitInterfacesRemovedSignal(); });
    adapter_.reset();
    discovering_ = false;
}

void FakeBluez::Restart() {
    // A restart already under way is left to finish.
    if (!nameOwned_) return;
    Line("misbehaving: bluetoothd restarts", true);
    // A crashed bluetoothd says nothing more: the name goes first, then what it knew.
    bus_.releaseName(kBluez);
    // Cleared before the sessions are ended, because RemoveGatt and EndSession send their signals
    // only while the name is owned. The face therefore learns of the restart from the lost name,
    // not from tidy removals.
    nameOwned_ = false;
    for (auto& d : devices_) {
        if (d->connected || d->connecting) EndSession(*d, "bluetoothd restarted");
    }
    discovering_ = false;
    // The adapter and device objects stay on the connection meanwhile; after restartGap they are
    // reachable under the name again, with no link and no discovery.
    timers_.push_back(Timer{Now() + options_.restartGap, [this] {
                                bus_.requestName(kBluez);
                                nameOwned_ = true;
                                Line("bluetoothd is back", true);
                            }});
}

// ---- applications of other programs ----------------------------------------------------------

void FakeBluez::RegisterApplication(const std::string& owner, const std::string& path, std::shared_ptr<sdbus::Result<>> reply) {
    // Asks the program for its objects and answers the registration when they arrive. The call is
    // asynchronous because the program may itself be waiting for our answer, and the loop has
    // other clients to serve.
    auto proxy = std::shared_ptr<sdbus::IProxy>(sdbus::createProxy(bus_, owner, path));
    // Keeps the proxy alive until the reply is in; destroying it would cancel the pending call.
    calls_.push_back(proxy);
    proxy->callMethodAsync("GetManagedObjects").onInterface(kObjectManager).uponReplyInvoke(
        [this, owner, path, reply](const sdbus::Error* e, const std::map<sdbus::ObjectPath, std::map<std::string, Props>>& objects) {
            if (e) return reply->returnError(BluezError("Failed", "Failed to read the application's objects"));
            Application app{owner, path, {}, {}};
            for (const auto& [objectPath, interfaces] : objects) {
                // Other objects of the application, such as its service, and characteristics
                // without a readable UUID are skipped.
                auto c = interfaces.find(kCharacteristic1);
                if (c == interfaces.end()) continue;
                auto uuid = c->second.find("UUID");
                if (uuid == c->second.end() || !uuid->second.containsValueOfType<std::string>()) continue;
                const auto u = uuid->second.get<std::string>();
                if (engine::dongle::SameUUID(u, kReadCharacteristicUUID)) app.readPath = objectPath;
                if (engine::dongle::SameUUID(u, kWriteCharacteristicUUID)) app.writePath = objectPath;
            }
            // Both characteristics are needed, one for each direction; with one missing there is
            // nothing to relay to.
            if (app.readPath.empty() || app.writePath.empty()) {
                return reply->returnError(BluezError("InvalidArguments", "No dongle service in the application"));
            }
            apps_.push_back(app);
            Line("an application registered by " + owner + " at " + path, true);
            reply->returnResults();
            // Application and advertisement may be registered in either order, so both callbacks
            // try to pair them.
            Advertise();
        });
}

void FakeBluez::RegisterAdvertisement(const std::string& owner, const std::string& path, std::shared_ptr<sdbus::Result<>> reply) {
    // Reads the advertisement's properties from the program before accepting it, in the same
    // asynchronous way as RegisterApplication.
    auto proxy = std::shared_ptr<sdbus::IProxy>(sdbus::createProxy(bus_, owner, path));
    calls_.push_back(proxy);
    proxy->callMethodAsync("GetAll").onInterface(kProperties).withArguments(std::string(kAdvertisement1)).uponReplyInvoke(
        [this, owner, reply](const sdbus::Error* e, const Props& props) {
            if (e) return reply->returnError(BluezError("Failed", "Failed to read the advertisement"));
            auto name = props.find("LocalName");
            auto type = props.find("Type");
            // Type and a name that is not empty are required; the name becomes the device's name
            // and the source of its address.
            if (type == props.end() || !type->second.containsValueOfType<std::string>() || name == props.end() ||
                !name->second.containsValueOfType<std::string>() || name->second.get<std::string>().empty()) {
                return reply->returnError(BluezError("InvalidArguments", "Invalid arguments in method call"));
            }
            ++advertisements_;
            // Waits here until Advertise finds an application of the same owner.
            advertised_.push_back({owner, name->second.get<std::string>()});
            reply->returnResults();
            Advertise();
        });
}

// Forgets a program that left the bus: first what it had registered, then the devices that relayed
// to it. Owners that never registered anything match nothing.
void FakeBluez::Gone(const std::string& owner) {
    std::erase_if(apps_, [&](const Application& a) { return a.owner == owner; });
    std::erase_if(advertised_, [&](const auto& a) { return a.first == owner; });
    for (auto& d : devices_) {
        if (!d->remote || d->remote->owner != owner || d->gone) continue;
        Line(d->dongle.name + " is gone: its program left the bus", true);
        if (d->connected || d->connecting) EndSession(*d, "the dongle's program left");
        if (d->object && nameOwned_) Quietly([&] { d->object->emitInterfacesRemovedSignal(); });
        d->object.reset();
        // Ends the match on the program's signals, whose handler points at this device.
        d->remote->values.reset();
        // The device is marked and not erased because timers still hold its pointer.
        d->gone = true;
        --advertisements_;
    }
}

// Turns each waiting advertisement whose owner also has an application into a device. The others
// stay in the list for a later call; the application stays registered too.
void FakeBluez::Advertise() {
    for (auto it = advertised_.begin(); it != advertised_.end();) {
        auto app = std::find_if(apps_.begin(), apps_.end(), [&](const Application& a) { return a.owner == it->first; });
        if (app == apps_.end()) {
            ++it;
            continue;
        }
        auto d = std::make_unique<Device>();
        // The address is computed from the name, so a program that comes back under the same name
        // is found at the same address.
        d->dongle = FakeDongle{it->second, platform::radio::loopback::AddressForName(it->second), -55};
        d->path = DevicePath(d->dongle.address);
        d->rssi = d->dongle.rssi;
        auto remote = std::make_unique<Device::Remote>();
        remote->owner = app->owner;
        remote->readPath = app->readPath;
        remote->writePath = app->writePath;
        remote->read = sdbus::createProxy(bus_, app->owner, app->readPath);
        remote->write = sdbus::createProxy(bus_, app->owner, app->writePath);
        // Taken before d is moved into devices_; the move hands over ownership and leaves the
        // Device where it is.
        Device* dp = d.get();
        remote->values = bus_.addMatch("type='signal',sender='" + app->owner + "',path='" + app->readPath +
                                           "',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'",
                                       [this, dp](sdbus::Message& m) {
                                           std::string interface;
                                           Props changed;
                                           try {
                                               m >> interface >> changed;
                                           } catch (const sdbus::Error&) {
                                               return;
                                           }
                                           auto v = changed.find("Value");
                                           // The signal also reports other properties, and a Value
                                           // of the wrong type is ignored instead of making get
                                           // throw.
                                           if (v == changed.end() || !v->second.containsValueOfType<std::vector<std::uint8_t>>()) return;
                                           // Values that arrive while no face is subscribed are
                                           // dropped, as a dongle's notifications would be.
                                           if (dp->connected && dp->notifying) SetValue(*dp, v->second.get<std::vector<std::uint8_t>>());
                                       });
        d->remote = std::move(remote);
        Line("advertising " + it->second + " (" + d->dongle.address + ") for " + app->owner, true);
        // Shown at once, without waiting for a discovery. With no adapter there is nothing to hang
        // the device under.
        if (adapter_) MakeDevice(*d);
        devices_.push_back(std::move(d));
        it = advertised_.erase(it);
    }
}

// ---- devices ---------------------------------------------------------------------------------

void FakeBluez::MakeDevice(Device& device) {
    // Exports one device with its link methods. Connect answers late, after connectTime, and the
    // GATT objects follow after resolveTime; both steps are timers run by Step.
    Device* const dp = &device;  // the lambdas below each name their device d
    dp->object = sdbus::createObject(bus_, dp->path);
    auto& o = *dp->object;
    o.registerMethod("Connect").onInterface(kDevice1).implementedAs([this, dp](sdbus::Result<>&& result) {
        Reply r = std::make_shared<sdbus::Result<>>(std::move(result));
        Device& d = *dp;
        ++connectCalls_;
        if (!powered_) return r->returnError(BluezError("NotReady", "Resource Not Ready"));
        // Connecting twice is no error once the link is up, but a second call during the attempt
        // gets InProgress.
        if (d.connected) return r->returnResults();
        if (d.connecting) return r->returnError(BluezError("InProgress", "In Progress"));
        d.connecting = true;
        // Both timers below compare against this number. If Connect made it 1 and Disconnect
        // raised it to 2, a timer that still holds 1 knows its attempt is over.
        const std::uint64_t g = ++d.generation;
        Line("Connect to " + d.dongle.name);
        if (options_.connectFails) {
            After(0.2, [this, dp, r, g] {
                if (dp->generation != g) return;
                dp->connecting = false;
                Line("Connect to " + dp->dongle.name + " fails", true);
                r->returnError(BluezError("Failed", "le-connection-abort-by-local"));
            });
            return;
        }
        After(options_.connectTime, [this, dp, r, g] {
            Device& dev = *dp;
            // The attempt was cancelled meanwhile, and the caller still waits for its answer.
            if (dev.generation != g) return r->returnError(BluezError("Failed", "le-connection-abort-by-local"));
            dev.connecting = false;
            dev.connected = true;
            dev.session = ++sessionsStarted_;
            dev.unreported.clear();
            if (!dev.remote) {
                // A fresh engine per session, so the scenario starts from its beginning. A relayed
                // dongle has none, because its own program decides what to send.
                dev.run = std::make_unique<platform::radio::ScenarioEngine>(scenario_);
                // The callback gathers failures in the Device, which outlives the engine;
                // ReportFailures prints them at a point where they fit into the transcript.
                dev.run->onFailure = [u = &dev.unreported](const std::string& f) { u->push_back(f); };
                dev.run->Connected();
            }
            dev.dropFired = dev.restartFired = dev.floodFired = dev.wrongFired = false;
            dev.flood = {};
            // Sent before the answer, so a client whose Connect call returns has already been told
            // that the device is connected.
            dev.object->emitPropertiesChangedSignal(kDevice1, {"Connected"});
            r->returnResults();
            Line("session " + std::to_string(dev.session) + ": a face connected to " + dev.dongle.name, true);
            After(options_.resolveTime, [this, dp, g] {
                // The link may have ended, or ended and been made anew, while the services were
                // being resolved.
                if (dp->generation != g || !dp->connected) return;
                // The objects are announced before ServicesResolved turns true, since clients take
                // that property as the sign that the list of services is complete.
                MakeGatt(*dp);
                dp->resolved = true;
                dp->object->emitPropertiesChangedSignal(kDevice1, {"ServicesResolved"});
            });
        });
    });
    o.registerMethod("Disconnect").onInterface(kDevice1).implementedAs([this, dp] {
        // Also cancels an attempt that has not finished. Without a link it succeeds and does
        // nothing.
        if (dp->connected || dp->connecting) EndSession(*dp, "the face disconnected");
    });
    o.registerProperty("Address").onInterface(kDevice1).withGetter([dp] { return dp->dongle.address; });
    o.registerProperty("AddressType").onInterface(kDevice1).withGetter([] { return std::string("random"); });
    o.registerProperty("Name").onInterface(kDevice1).withGetter([dp] { return dp->dongle.name; });
    o.registerProperty("Alias").onInterface(kDevice1).withGetter([dp] { return dp->dongle.name; });
    o.registerProperty("RSSI").onInterface(kDevice1).withGetter([dp] { return static_cast<std::int16_t>(dp->rssi); });
    o.registerProperty("Paired").onInterface(kDevice1).withGetter([] { return false; });
    o.registerProperty("Trusted").onInterface(kDevice1).withGetter([] { return false; });
    o.registerProperty("Blocked").onInterface(kDevice1).withGetter([] { return false; });
    o.registerProperty("LegacyPairing").onInterface(kDevice1).withGetter([] { return false; });
    o.registerProperty("Connected").onInterface(kDevice1).withGetter([dp] { return dp->connected; });
    o.registerProperty("ServicesResolved").onInterface(kDevice1).withGetter([dp] { return dp->resolved; });
    o.registerProperty("Adapter").onInterface(kDevice1).withGetter([] { return sdbus::ObjectPath(kAdapterPath); });
    o.registerProperty("UUIDs").onInterface(kDevice1).withGetter([] { return std::vector<std::string>{std::string(kServiceUUID)}; });
    o.registerProperty("ManufacturerData").onInterface(kDevice1).withGetter([] {
        // 0xFFFF: the company identifier kept for tests and prototypes.
        return std::map<std::uint16_t, sdbus::Variant>{{0xFFFF, sdbus::Variant(std::vector<std::uint8_t>{'Z', 'F'})}};
    });
    o.finishRegistration();
    o.emitInterfacesAddedSignal();
}

void FakeBluez::MakeGatt(Device& device) {
    // Builds the three objects completely before the first is announced, then announces the
    // service ahead of its characteristics, so a client hears of a parent before its children.
    const std::string servicePath = device.path + "/service0010";
    MakeService(device, servicePath);
    MakeReadCharacteristic(device, servicePath);
    MakeWriteCharacteristic(device, servicePath);
    device.service->emitInterfacesAddedSignal();
    device.readChar->emitInterfacesAddedSignal();
    device.writeChar->emitInterfacesAddedSignal();
}

void FakeBluez::MakeService(Device& device, const std::string& servicePath) {
    Device* const dp = &device;  // the lambdas below each name their device d
    // The service is fixed data; its Device property lets clients link it back to the device path.
    dp->service = sdbus::createObject(bus_, servicePath);
    dp->service->registerProperty("UUID").onInterface(kService1).withGetter([] { return std::string(kServiceUUID); });
    dp->service->registerProperty("Device").onInterface(kService1).withGetter([dp] { return sdbus::ObjectPath(dp->path); });
    dp->service->registerProperty("Primary").onInterface(kService1).withGetter([] { return true; });
    dp->service->registerProperty("Includes").onInterface(kService1).withGetter([] { return std::vector<sdbus::ObjectPath>{}; });
    dp->service->finishRegistration();
}

void FakeBluez::MakeReadCharacteristic(Device& device, const std::string& servicePath) {
    Device* const dp = &device;
    // Registers both ways to receive values, StartNotify over the bus and AcquireNotify over a
    // socket. They exclude each other, and both lead to Subscribe.
    dp->readChar = sdbus::createObject(bus_, servicePath + "/char0011");
    auto& r = *dp->readChar;
    r.registerMethod("ReadValue").onInterface(kCharacteristic1).withInputParamNames("options").withOutputParamNames("value").implementedAs(
        [dp](const Props&) { return dp->readValue; });
    r.registerMethod("StartNotify").onInterface(kCharacteristic1).implementedAs([this, dp](sdbus::Result<>&& result) {
        Reply reply = std::make_shared<sdbus::Result<>>(std::move(result));
        Device& d = *dp;
        if (d.notifyFd >= 0) return reply->returnError(BluezError("NotPermitted", "Notify acquired"));
        // A repeated StartNotify succeeds without starting the scenario again.
        if (d.notifying) return reply->returnResults();
        Subscribe(d, "the read characteristic");
        if (options_.startNotifyTime <= 0) return reply->returnResults();
        // Only the answer is delayed. The scenario's clock has started in Subscribe, so values can
        // reach the face before StartNotify returns.
        After(options_.startNotifyTime, [reply] { reply->returnResults(); });
    });
    if (!options_.noAcquire) {
        // What bluetoothd offers a characteristic that notifies: the values through a socket of
        // their own instead of the bus. A dongle of another program's application is served over
        // the bus only.
        r.registerMethod("AcquireNotify")
            .onInterface(kCharacteristic1)
            .withInputParamNames("options")
            .withOutputParamNames("fd", "mtu")
            .implementedAs([this, dp](sdbus::Result<sdbus::UnixFd, std::uint16_t>&& result, const Props&) {
                Device& d = *dp;
                if (d.remote) return result.returnError(BluezError("NotSupported", "Not supported"));
                if (!d.connected) return result.returnError(BluezError("NotConnected", "Not connected"));
                if (d.notifying) return result.returnError(BluezError("NotPermitted", "Notify already started"));
                // We keep the first end for sending, and the second goes to the caller.
                const auto [ours, theirs] = PacketPair();
                if (ours < 0) return result.returnError(BluezError("Failed", "No socket"));
                // Set before Subscribe, which may send a step at once through SetValue; that
                // method chooses between socket and bus by this descriptor.
                d.notifyFd = ours;
                auto reply = std::make_shared<sdbus::Result<sdbus::UnixFd, std::uint16_t>>(std::move(result));
                // Owns the caller's end until the answer has gone, then closes our copy. While a
                // copy stayed open here, closing on the face's side would not show up as a
                // hang-up.
                auto fd = std::make_shared<sdbus::UnixFd>(theirs, sdbus::adopt_fd);
                d.readChar->emitPropertiesChangedSignal(kCharacteristic1, {"NotifyAcquired"});
                Subscribe(d, "the read characteristic's socket");
                if (options_.startNotifyTime <= 0) return reply->returnResults(*fd, kAcquiredMtu);
                After(options_.startNotifyTime, [reply, fd] { reply->returnResults(*fd, kAcquiredMtu); });
            });
    }
    r.registerMethod("StopNotify").onInterface(kCharacteristic1).implementedAs([dp] {
        if (!dp->notifying) throw BluezError("Failed", "No notify session started");
        // Stops the subscription but not the session; the scenario's clock runs on.
        dp->notifying = false;
        dp->readChar->emitPropertiesChangedSignal(kCharacteristic1, {"Notifying"});
    });
    r.registerProperty("UUID").onInterface(kCharacteristic1).withGetter([] { return std::string(kReadCharacteristicUUID); });
    r.registerProperty("Service").onInterface(kCharacteristic1).withGetter([servicePath] { return sdbus::ObjectPath(servicePath); });
    r.registerProperty("Value").onInterface(kCharacteristic1).withGetter([dp] { return dp->readValue; });
    r.registerProperty("Notifying").onInterface(kCharacteristic1).withGetter([dp] { return dp->notifying; });
    // With noAcquire the property is missing along with the method, the way an older bluetoothd
    // would look to a client that checks for it.
    if (!options_.noAcquire) {
        r.registerProperty("NotifyAcquired").onInterface(kCharacteristic1).withGetter([dp] { return dp->notifyFd >= 0; });
    }
    r.registerProperty("Flags").onInterface(kCharacteristic1).withGetter([] { return std::vector<std::string>{"read", "notify"}; });
    r.finishRegistration();
}

void FakeBluez::MakeWriteCharacteristic(Device& device, const std::string& servicePath) {
    Device* const dp = &device;
    // Registers the face's way of writing: WriteValue over the bus, or packets through the socket
    // from AcquireWrite. Both end in Written.
    dp->writeChar = sdbus::createObject(bus_, servicePath + "/char0013");
    auto& w = *dp->writeChar;
    w.registerMethod("ReadValue").onInterface(kCharacteristic1).withInputParamNames("options").withOutputParamNames("value").implementedAs(
        [dp](const Props&) { return dp->writeValue; });
    w.registerMethod("WriteValue").onInterface(kCharacteristic1).withInputParamNames("value", "options").implementedAs(
        [this, dp](const std::vector<std::uint8_t>& value, const Props& options) {
            auto type = options.find("type");
            // The option may be left out, but when it is there it must be a string.
            if (type != options.end() && !type->second.containsValueOfType<std::string>()) {
                throw BluezError("InvalidArguments", "Invalid arguments in method call");
            }
            // 512 bytes is the longest attribute value that ATT allows.
            if (value.size() > 512) throw BluezError("InvalidValueLength", "Invalid Length");
            if (!dp->connected) throw BluezError("Failed", "Not connected");
            // Once the socket is handed out, writes belong there; taking both could mix up their
            // order.
            if (dp->writeFd >= 0) throw BluezError("NotPermitted", "Write acquired");
            dp->writeValue = value;
            if (dp->remote) {
                // Passed on as a write without response, so the face's call does not wait for the
                // program and the outcome is not looked at.
                dp->remote->write->callMethodAsync("WriteValue").onInterface(kCharacteristic1)
                    .withArguments(value, Props{{"type", sdbus::Variant(std::string("command"))},
                                                {"device", sdbus::Variant(sdbus::ObjectPath(dp->path))},
                                                {"link", sdbus::Variant(std::string("LE"))},
                                                {"mtu", sdbus::Variant(std::uint16_t{517})}})
                    .uponReplyInvoke([](const sdbus::Error*) {});
            }
            // Relayed writes come here too, to be counted and kept; the scenario check is skipped
            // for them.
            Written(*dp, value);
        });
    w.registerProperty("UUID").onInterface(kCharacteristic1).withGetter([] { return std::string(kWriteCharacteristicUUID); });
    w.registerProperty("Service").onInterface(kCharacteristic1).withGetter([servicePath] { return sdbus::ObjectPath(servicePath); });
    w.registerProperty("Value").onInterface(kCharacteristic1).withGetter([dp] { return dp->writeValue; });
    w.registerProperty("Flags").onInterface(kCharacteristic1).withGetter([] { return std::vector<std::string>{"write-without-response", "write"}; });
    if (!options_.noAcquire) {
        w.registerMethod("AcquireWrite")
            .onInterface(kCharacteristic1)
            .withInputParamNames("options")
            .withOutputParamNames("fd", "mtu")
            .implementedAs([this, dp](const Props&) {
                Device& d = *dp;
                if (d.remote) throw BluezError("NotSupported", "Not supported");
                if (!d.connected) throw BluezError("NotConnected", "Not connected");
                if (d.writeFd >= 0) throw BluezError("NotPermitted", "Write already acquired");
                const auto [ours, theirs] = PacketPair();
                if (ours < 0) throw BluezError("Failed", "No socket");
                // From now on ReadWrites empties this end at each Step, and PollFds offers it to
                // the caller's poll.
                d.writeFd = ours;
                d.writeChar->emitPropertiesChangedSignal(kCharacteristic1, {"WriteAcquired"});
                Line("face acquired the write characteristic of " + d.dongle.name);
                // The UnixFd adopts the caller's end and closes our copy once the answer has been
                // sent, so that the face's close is noticed here.
                return std::tuple<sdbus::UnixFd, std::uint16_t>{sdbus::UnixFd(theirs, sdbus::adopt_fd), kAcquiredMtu};
            });
        w.registerProperty("WriteAcquired").onInterface(kCharacteristic1).withGetter([dp] { return dp->writeFd >= 0; });
    }
    w.finishRegistration();
}

void FakeBluez::Subscribe(Device& d, const std::string& how) {
    // Set before the signal, which reads the property through its getter, and before Drive can
    // send something.
    d.notifying = true;
    d.readChar->emitPropertiesChangedSignal(kCharacteristic1, {"Notifying"});
    Line("face subscribed to " + how + " of " + d.dongle.name + "; the scenario starts");
    // This is the scenario's time 0.
    if (d.run) d.run->Subscribed(clock_());
    if (d.remote) {
        // Tells the program behind a relayed dongle that a central is listening. A refusal is
        // printed and leaves the face subscribed.
        d.remote->read->callMethodAsync("StartNotify").onInterface(kCharacteristic1).uponReplyInvoke([this](const sdbus::Error* e) {
            if (e) Line("the application refused StartNotify: " + e->getMessage(), true);
        });
    }
    Drive(d);  // a step at time 0 goes out before the answer does
}

void FakeBluez::RemoveGatt(Device& d) {
    // A link that ends closes the acquired sockets, as bluetoothd's do.
    if (!options_.socketsAfterBus) ReadWrites(d);
    // After this the face's ends report a hang-up, and values still in the backlog have nowhere to
    // go.
    CloseFd(d.notifyFd);
    CloseFd(d.writeFd);
    d.backlog.clear();
    // Reverse order of MakeGatt, children before the service. The pointers are null when the link
    // ended before its services were resolved.
    for (auto* o : {&d.writeChar, &d.readChar, &d.service}) {
        if (!*o) continue;
        // Without the name there are no signals to send as org.bluez, but the objects are dropped
        // all the same.
        if (nameOwned_) Quietly([&] { (*o)->emitInterfacesRemovedSignal(); });
        o->reset();
    }
    d.notifying = false;
}

void FakeBluez::ReadWrites(Device& d) {
    std::uint8_t packet[1024];
    // Reads until the socket is empty, closed or in error, so a burst of writes is handled in one
    // step and in order.
    while (d.writeFd >= 0) {
        // MSG_TRUNC makes recv return the packet's true length even when it exceeds the buffer, so
        // an oversize write cannot pass for a shorter one.
        const ssize_t n = ::recv(d.writeFd, packet, sizeof packet, MSG_DONTWAIT | MSG_TRUNC);
        // Nothing there for now; an interrupted read is taken up again at the next step.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) {
            Line("face released the write characteristic of " + d.dongle.name);
            CloseFd(d.writeFd);
            if (d.writeChar && nameOwned_)
                Quietly([&] { d.writeChar->emitPropertiesChangedSignal(kCharacteristic1, {"WriteAcquired"}); });
            return;
        }
        // Three bytes of each ATT packet are its header: with an MTU of 247 a write may hold 244
        // bytes. A longer one is a failure and does not reach the scenario. This also keeps n
        // within the buffer for the copy below.
        if (static_cast<std::size_t>(n) > kAcquiredMtu - 3) {
            Fail(d.dongle.name + ": a write of " + std::to_string(n) + " bytes through the socket, over the MTU");
            continue;
        }
        const std::vector<std::uint8_t> bytes(packet, packet + n);
        d.writeValue = bytes;
        Written(d, bytes);
    }
}

void FakeBluez::WatchNotifySocket(Device& d) {
    // Nothing is expected from the face on this socket; the read is there to notice that it was
    // closed. Values still waiting are cleared by SendBacklog, which Step calls next.
    if (d.notifyFd < 0) return;
    std::uint8_t byte = 0;
    const ssize_t n = ::recv(d.notifyFd, &byte, 1, MSG_DONTWAIT);
    // The usual case: still open, with nothing to read.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) return;  // nothing the face should send; ignored
    // Closed by the face: what StopNotify does.
    Line("face released the read characteristic of " + d.dongle.name);
    // An end of file or another error means the subscription is over, though the link remains.
    CloseFd(d.notifyFd);
    d.notifying = false;
    if (d.readChar && nameOwned_) {
        Quietly([&] { d.readChar->emitPropertiesChangedSignal(kCharacteristic1, {"Notifying", "NotifyAcquired"}); });
    }
}

// Descriptors for the caller to poll along with the bus, so that a write wakes it early. They stay
// owned here and may be closed by the next Step, so the list has to be fetched anew each time.
std::vector<int> FakeBluez::PollFds() const {
    std::vector<int> fds;
    for (const auto& d : devices_) {
        if (d->writeFd >= 0) fds.push_back(d->writeFd);
        if (d->notifyFd >= 0) fds.push_back(d->notifyFd);
    }
    return fds;
}

// The single way out of a link or an attempt, whoever ended it. The order matters: timers are
// voided first, the last writes are still heard, and the run is settled and reported before it is
// dropped.
void FakeBluez::EndSession(Device& d, const std::string& why) {
    // Pending timers of this link now hold an outdated number.
    ++d.generation;
    // Remembered because connected is cleared before it is needed; an attempt that was cancelled
    // has no session to report.
    const bool hadSession = d.connected;
    if (d.remote && d.notifying) {
        // What bluetoothd tells a peripheral application when its central goes.
        Quietly([&] { d.remote->read->callMethodAsync("StopNotify").onInterface(kCharacteristic1).uponReplyInvoke([](const sdbus::Error*) {}); });
    }
    // Cleared before the signal below, whose values are read through the property getters.
    d.connecting = false;
    d.connected = false;
    d.resolved = false;
    // Comes before the run ends: it reads what the face had still written to its socket, and those
    // writes may meet the last step's expectations.
    RemoveGatt(d);
    if (d.object && nameOwned_) Quietly([&] { d.object->emitPropertiesChangedSignal(kDevice1, {"Connected", "ServicesResolved"}); });
    // A relayed dongle has no run, so it is not counted among the ended sessions and prints no
    // line about steps.
    if (!hadSession || !d.run) return;
    // Settles the last step, so expected writes that are still missing become failures, which the
    // next line prints.
    d.run->End();
    ReportFailures(d);
    // Checked here because a dropped link leaves no later Drive to end the flood.
    if (d.flood.active) {
        d.flood.active = false;
        Fail("flood: the session ended with " + std::to_string(d.flood.answered) + " of " + std::to_string(d.flood.total) +
             " pings answered");
    }
    const std::size_t left = d.run->stepsLeft();
    Line("session " + std::to_string(d.session) + ": ended, " + why + " (" + std::to_string(d.run->stepsSent()) +
             " steps sent" + (left ? ", " + std::to_string(left) + " not reached" : std::string()) + ")",
         true);
    // Must go together with the reset below, or passed() would count this run twice or lose it.
    passedBefore_ += d.run->passed();
    d.run.reset();
    ++sessionsEnded_;
}

// Scenario time since the subscription, over every round of a repeating scenario: the times of
// the misbehave options count from there.
double FakeBluez::SinceSubscribed(const Device& d, double now) const {
    // With a repeat at 10 s, rounds() at 2 and 3.5 s into the round this gives 2 * 10 + 3.5 =
    // 23.5. Without a repeat the first term is 0.
    return d.run->rounds() * scenario_.repeatAt.value_or(0) + d.run->time(now);
}

void FakeBluez::Flood(Device& d) {
    // Sends a bounded batch per call and returns, so the answers can be read between batches. The
    // scenario is on hold meanwhile.
    auto& f = d.flood;
    // As fast as the face answers, never more unanswered than its write queue holds, and a
    // slice a step; a bus whose queue is full takes the rest at the next step.
    try {
        // Stops at the slice, at the total, when too many pings are unanswered, or when the socket
        // is full and has left something in the backlog.
        for (int n = 0; n < kFloodSlice && f.sent < f.total && f.sent - f.answered < kFaceWriteQueue && d.backlog.empty();
             ++n) {
            SetValue(d, PingOf(f.sent));
            // Counted after the send: if the bus throws, the same ping is sent again at the next
            // step and no number is skipped.
            ++f.sent;
        }
    } catch (const sdbus::Error&) {
    }
    // Answers that were lost never come: a flood is over once the face has been quiet a while.
    if (Now() - f.lastHeard > kFloodQuiet) EndFlood(d);
}

void FakeBluez::EndFlood(Device& d) {
    // Reached when the last ping is answered or when the face has gone quiet. Prints the result
    // and lets the scenario go on.
    auto& f = d.flood;
    f.active = false;
    const int missing = f.total - f.answered;
    // Missing answers are reported unless this flood has already failed, so one flood gives one
    // failure.
    if (missing > 0 && !f.failed) {
        f.failed = true;
        Fail("flood: " + std::to_string(missing) + " of " + std::to_string(f.total) + " pings unanswered");
    }
    // Counts a flood that was answered completely and in order.
    if (!f.failed) ++floodsAnswered_;
    char took[32];
    std::snprintf(took, sizeof took, "%.2f", Now() - f.started);
    Line("flood: " + (missing > 0 ? std::to_string(f.answered) + " of " : std::string()) + std::to_string(f.total) +
             " pings answered" + (f.failed ? "" : " in order") + " in " + took + " s",
         true);
    // Counterpart of the Hold in Drive: the time of the flood is left out of the scenario's clock.
    if (d.run) d.run->Resume(clock_());
}

void FakeBluez::DropLink(const std::string& address) {
    // Ends the link from the dongle's side. An unknown or unconnected dongle is left alone.
    Device* d = Find(address);
    if (!d || !d->connected) return;
    Line("misbehaving: dropping the link of " + d->dongle.name, true);
    EndSession(*d, "the dongle dropped the link");
}

// ---- the scenario ----------------------------------------------------------------------------

void FakeBluez::ReportFailures(Device& d) {
    if (!d.run) return;
    // Moves what the engine's callback gathered into the fake's own failures, with the dongle's
    // name in front, and clears the list so that nothing is reported again.
    for (const std::string& f : d.unreported) Fail(d.dongle.name + ": " + f);
    d.unreported.clear();
}

bool FakeBluez::SendBacklog(Device& d) {
    // Sends from the front until the queue is empty or the socket is full. Returns false in the
    // latter case, with the value kept at the front for the next step.
    while (d.notifyFd >= 0 && !d.backlog.empty()) {
        const auto& value = d.backlog.front();
        // MSG_NOSIGNAL turns a face that hung up into an error code; without it SIGPIPE would end
        // the process.
        if (::send(d.notifyFd, value.data(), value.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
            if (errno == EAGAIN || errno == EINTR) return false;
            // Larger than the socket takes at all: what a real link could never carry.
            if (errno == EMSGSIZE)
                Line("a value of " + std::to_string(value.size()) + " bytes does not fit the socket", true);
            if (errno != EMSGSIZE) WatchNotifySocket(d);  // the face closed it
        }
        // Reached for a value that was sent and for one that cannot be; keeping the latter would
        // block the values behind it for good.
        d.backlog.pop_front();
    }
    // With the socket gone the remaining values have no receiver, and left here they would reach
    // the next subscriber.
    if (d.notifyFd < 0) d.backlog.clear();
    return true;
}

bool FakeBluez::SetValue(Device& d, std::vector<std::uint8_t> value) {
    // Returns false when there is nothing to send through: services not resolved yet, or the bus
    // name given up. True means sent or queued, not received.
    if (!d.readChar || !nameOwned_) return false;
    if (d.notifyFd >= 0) {
        // A socket that is full takes the values at a later step, in order.
        d.readValue = value;
        // Goes through the queue even when the socket has room, so a new value cannot overtake
        // older ones.
        d.backlog.push_back(std::move(value));
        SendBacklog(d);
        return true;
    }
    // Stored before the signal, which fetches the value through the getter and would otherwise
    // send the previous one.
    d.readValue = std::move(value);
    d.readChar->emitPropertiesChangedSignal(kCharacteristic1, {"Value"});
    return true;
}

void FakeBluez::ReleaseNotify(const std::string& address) {
    // Closes the socket from the dongle's side while the link stays up. The face sees a hang-up
    // and has to subscribe again; does nothing when no socket was acquired.
    Device* d = Find(address);
    if (!d || d->notifyFd < 0) return;
    Line("misbehaving: closing the notify socket of " + d->dongle.name, true);
    CloseFd(d->notifyFd);
    d->backlog.clear();
    d->notifying = false;
    if (d->readChar && nameOwned_)
        d->readChar->emitPropertiesChangedSignal(kCharacteristic1, {"Notifying", "NotifyAcquired"});
}

void FakeBluez::Notify(const std::string& address, const std::vector<std::uint8_t>& value) {
    // Sends a value outside the scenario; an unknown address is ignored.
    if (Device* d = Find(address)) SetValue(*d, value);
}

void FakeBluez::Written(Device& d, const std::vector<std::uint8_t>& bytes) {
    // A soak writes millions: the first few are kept for tests, the rest only counted.
    if (d.writes.size() < kKeptWrites) d.writes.push_back(bytes);
    // Counts the writes beyond the kept ones too, including those of relayed dongles, which leave
    // at the check below.
    ++d.writeCount;
    const std::string hex = platform::radio::HexBytes(bytes);
    if (!d.run) return;
    auto& f = d.flood;
    // During a flood each write is taken as an answer to a ping and is not shown to the scenario,
    // which is on hold.
    if (f.active) {
        // Ping i carries i's low 16 bits; the face may drop answers (its write queue is bounded),
        // so an answer is to the first ping after the last one answered that carries its number.
        const bool pong = bytes.size() == 6 && bytes[0] == 5 && bytes[5] == 0x41;
        // Puts the two number bytes back together, high byte first, as PingOf laid them out.
        const int carried = pong ? (bytes[1] << 8) | bytes[2] : -1;
        // Finds the first ping after last whose low 16 bits are carried. With last at 65534 and 2
        // carried, the search starts at 65535; (2 - 65535) % 65536 is -65533, adding 65536 gives
        // 3, and i is 65538, whose low bits are 2. The added 65536 is needed because % keeps the
        // sign in C++.
        const int i = pong ? f.last + 1 + ((carried - (f.last + 1)) % 65536 + 65536) % 65536 : -1;
        // A repeated answer lands far ahead: with last at 10 and 10 carried, i is 65546. As long
        // as fewer pings than that have been sent, it is recognised as wrong.
        if (!pong || i >= f.sent) {
            // Only the first wrong answer of a flood is reported, or one slip could fill the
            // transcript.
            if (!f.failed) Fail("flood: " + hex + " after the answer to ping " + std::to_string(f.last) + " answers no ping sent");
            f.failed = true;
        } else {
            ++f.answered;
            // Skipped pings are passed over for good: after 7, an answer carrying 10 moves last to
            // 10 and adds one to answered, which leaves 8 and 9 missing.
            f.last = i;
        }
        // A wrong write counts as a sign of life too; the quiet time starts over with it.
        f.lastHeard = Now();
        // The last ping's answer ends the flood even when earlier ones are missing; EndFlood then
        // reports those.
        if (f.last + 1 == f.total) EndFlood(d);
        return;
    }
    const auto v = d.run->Written(bytes);
    Line("<- write  " + hex + (v.kind == platform::radio::ScenarioEngine::Verdict::Kind::Passed ? "   ok, line " + std::to_string(v.line) : std::string()));
    // After the line for the write, so that a failure stands below the write that caused it.
    ReportFailures(d);
}

void FakeBluez::SendWrongTypes(const std::string& address) {
    // Sends a face messages a well-behaved daemon would not, to show whether it copes. They are
    // bare signals, so the fake's own properties keep their values.
    Device* d = Find(address);
    if (!d || !d->object || !nameOwned_) return;
    Line("misbehaving: properties and signals of the wrong shape", true);
    // Builds the signal by hand, because the regular one reads the registered getters and could
    // carry no other type than theirs.
    auto changed = [](sdbus::IObject& o, const char* interface, Props props) {
        auto s = o.createSignal(kProperties, "PropertiesChanged");
        s << std::string(interface) << props << std::vector<std::string>{};
        o.emitSignal(s);
    };
    // RSSI should be a 16-bit integer and Connected a boolean.
    changed(*d->object, kDevice1, {{"RSSI", sdbus::Variant(std::string("loud"))}, {"Connected", sdbus::Variant(std::int32_t{1})}});
    // The right type this time, but with control characters in the name.
    changed(*d->object, kDevice1, {{"Name", sdbus::Variant(std::string("Zelto\x01\x02"))}});
    {
        auto s = d->object->createSignal(kProperties, "PropertiesChanged");
        s << std::int32_t{42};  // not the signature of the signal at all
        d->object->emitSignal(s);
    }
    // The characteristics exist only once the services are resolved.
    if (d->readChar) {
        changed(*d->readChar, kCharacteristic1, {{"Value", sdbus::Variant(std::string("not bytes"))}});
        // A proper byte array, but at 600 bytes longer than the 512 an attribute may hold.
        changed(*d->readChar, kCharacteristic1, {{"Value", sdbus::Variant(std::vector<std::uint8_t>(600, 0x5A))}});
    }
    // A device that was not announced to clients; the object exists just to send from that path
    // and goes when this method returns.
    auto stranger = sdbus::createObject(bus_, std::string(kAdapterPath) + "/dev_00_00_00_00_00_00");
    changed(*stranger, kDevice1, {{"RSSI", sdbus::Variant(std::int16_t{-40})}});
    if (adapter_) {
        auto s = adapter_->createSignal(kObjectManager, "InterfacesAdded");
        // Announces a device whose address is a number and whose other properties are missing.
        s << sdbus::ObjectPath(std::string(kAdapterPath) + "/dev_11_22_33_44_55_66")
          << std::map<std::string, Props>{{kDevice1, {{"Address", sdbus::Variant(std::uint32_t{7})}}}};
        adapter_->emitSignal(s);
    }
}

void FakeBluez::Drive(Device& d) {
    // Relayed dongles have no run and are driven by their own program's signals.
    if (!d.run || !d.connected) return;
    const double now = clock_();
    // The misbehaviours count from the subscription, so none of them happens before it.
    if (d.run->subscribed()) {
        const double t = SinceSubscribed(d, now);
        if (options_.dropAt && !d.dropFired && t >= *options_.dropAt) {
            d.dropFired = true;
            // Has to return: the session has ended and d.run is null from here on.
            return DropLink(d.dongle.address);
        }
        if (options_.restartAt && !d.restartFired && t >= *options_.restartAt) {
            d.restartFired = true;
            // The same holds here, since Restart ends the sessions of the devices with a link.
            return Restart();
        }
        if (options_.wrongTypes && !d.wrongFired && t >= 0.2) {
            d.wrongFired = true;
            SendWrongTypes(d.dongle.address);
        }
        if (options_.floodAt && !d.floodFired && t >= *options_.floodAt) {
            d.floodFired = true;
            Line("misbehaving: flooding the face with " + std::to_string(options_.floodCount) + " pings", true);
            d.flood.active = true;
            d.flood.total = options_.floodCount;
            // The quiet time is measured from the start of the flood until a first answer comes.
            d.flood.started = d.flood.lastHeard = Now();
            // Stops the scenario's clock; otherwise the steps that fell due during the flood would
            // all go out at once after it.
            d.run->Hold(now);
        }
    }
    // The scenario's steps wait until EndFlood has resumed the clock.
    if (d.flood.active) return Flood(d);
    // Several steps may be due after a long wait; they go out in order within this call.
    while (const platform::radio::ScenarioStep* step = d.run->NextDue(now)) {
        // Handing out a step settles the one before it, so what that one missed is printed ahead
        // of the new step.
        ReportFailures(d);
        SetValue(d, step->bytes);
        Line("-> notify " + platform::radio::HexBytes(step->bytes) + "   line " + std::to_string(step->line) + ": " + step->text);
    }
    ReportFailures(d);
}

// ---- one step --------------------------------------------------------------------------------

void FakeBluez::Step() {
    // The sockets before the bus: what the face wrote before it hung up is heard first (unless
    // told to misbehave).
    auto sockets = [this] {
        // The order per device matters: writes are read before a hang-up is looked for, and the
        // backlog is sent last, when a closed socket is already known.
        for (auto& d : devices_) {
            ReadWrites(*d);
            WatchNotifySocket(*d);
            SendBacklog(*d);
        }
    };
    if (!options_.socketsAfterBus) sockets();
    // Bounded, so that a client sending without pause cannot keep the timers and the scenario from
    // their turn.
    for (int n = 0; n < 100000; ++n) {
        if (!bus_.processPendingRequest()) break;
    }
    if (options_.socketsAfterBus) sockets();
    const double now = Now();
    // Timers may add timers: take the due ones out first.
    std::vector<Timer> due;
    // Timers that the actions add go into timers_ and are looked at in the next step, while due
    // stays unchanged as it is walked.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->at <= now) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    // Runs them by their time, not by when they were added; stable, so two for the same moment
    // keep the order in which they were set.
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.at < b.at; });
    // An earlier action in this batch may end a session that a later one belongs to, which is why
    // the actions compare generations themselves.
    for (auto& t : due) t.action();
    if (discovering_ && nameOwned_ && now >= nextRssi_) {
        nextRssi_ = now + 1.0;
        for (auto& d : devices_) {
            if (!d->object) continue;
            // Moves the strength by -3 to 3 around the dongle's own: at now 100.5 in session 0,
            // 703.5 is cut to 703, 703 % 7 is 3, and 3 - 3 leaves it unchanged. At 100.0 the
            // remainder is 0 and the value 3 lower.
            d->rssi = d->dongle.rssi + static_cast<int>((now * 7.0 + d->session)) % 7 - 3;
            d->object->emitPropertiesChangedSignal(kDevice1, {"RSSI"});
        }
    }
    // Last, so that a subscription or write taken in above can have its effect in the same step.
    for (auto& d : devices_) Drive(*d);
}

// How long the caller may sleep before Step has work: the nearest of timers, signal strength,
// flood, scenario steps and misbehaviours, at most one second.
double FakeBluez::UntilNext() const {
    const double now = Now();
    double wait = 1.0;
    for (const auto& t : timers_) wait = std::min(wait, t.at - now);
    if (discovering_) wait = std::min(wait, nextRssi_ - now);
    const double clock = clock_();
    for (const auto& d : devices_) {
        if (!d->run) continue;
        if (d->flood.active) {
            const auto& f = d->flood;
            // With pings left and room in the window it asks for a turn in 2 ms; otherwise it
            // waits for the moment the face would count as quiet. Answers come in through the
            // sockets or the bus.
            wait = std::min(wait, f.sent < f.total && f.sent - f.answered < kFaceWriteQueue ? 0.002 : f.lastHeard + kFloodQuiet - now);
        }
        wait = std::min(wait, d->run->UntilNext(clock));
        if (d->run->subscribed()) {
            const double t = SinceSubscribed(*d, clock);
            // Pairs of a planned time and whether it has happened; a new timed misbehaviour in
            // Drive needs an entry here, or it may come up to a second late.
            const std::pair<const std::optional<double>&, bool> pending[] = {
                {options_.dropAt, d->dropFired}, {options_.restartAt, d->restartFired}, {options_.floodAt, d->floodFired}};
            for (const auto& [at, fired] : pending) {
                // Both are in scenario time since the subscription, so the difference is the wait
                // in seconds.
                if (at && !fired) wait = std::min(wait, *at - t);
            }
        }
    }
    // Something overdue gives a negative wait, which becomes 0.
    return std::max(0.0, wait);
}

void FakeBluez::PrintSummary() {
    // Sessions still open are ended first, so that their missing writes and met expectations are
    // in the figures below.
    for (auto& d : devices_) {
        if (d->connected) EndSession(*d, "the fake stopped");
    }
    Line("fake-bluez: " + std::to_string(sessionsEnded_) + " session(s), " + std::to_string(passed()) +
             " expectation(s) met, " + std::to_string(failures_.count()) + " failed",
         true);
}

}  // namespace fake_bluez
