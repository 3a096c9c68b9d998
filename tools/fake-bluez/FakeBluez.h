#pragma once
// A stand-in for bluetoothd on a D-Bus connection of our choosing (a private bus in tests): it
// claims org.bluez and serves what BlueZ's D-Bus API describes for a central — an object manager
// at "/", one adapter (org.bluez.Adapter1 at /org/bluez/hci0, Powered settable), a device
// (org.bluez.Device1) per virtual dongle once discovery has started, and after Connect the
// dongle's GATT service with its notify and write characteristics (GattService1,
// GattCharacteristic1), ServicesResolved turning true when they are all there.
//
// Each device is a virtual dongle running a scenario through the simulator's scenario runner:
// StartNotify on the read characteristic starts its clock, each step goes out as a change of the
// characteristic's Value, and each WriteValue on the write characteristic is checked against the
// expect lines. As bluetoothd does, the characteristics also offer AcquireNotify and AcquireWrite:
// a packet socket each, the steps and the writes then going through it and not the bus (the
// caller polls PollFds() too), StartNotify and WriteValue refused while it is held, the socket
// closed when the link ends.
//
// The adapter also has GattManager1 and LEAdvertisingManager1: a program that registers an
// application and an advertisement there (zelto-dongle-sim --radio bluez) becomes one more
// device, whose GATT calls go on to that program's objects and whose values come from them.
//
// It can misbehave the way real stacks do (see FakeOptions). Nothing blocks: Step() processes what
// is pending on the connection and whatever is due; the caller polls the connection's fd between.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/radio/ScenarioEngine.h"
#include "platform/radio/Scenario.h"

namespace sdbus {
class IConnection;
class IObject;
class IProxy;
template <typename... Results>
class Result;
}  // namespace sdbus

namespace fake_bluez {

struct FakeDongle {
    std::string name;     // advertised, "ZeltoDongle..." for the face to list it
    std::string address;  // "AA:BB:CC:DD:EE:FF"
    int rssi = -60;
};

struct FakeOptions {
    std::vector<FakeDongle> dongles;
    bool noAdapter = false;             // bluetoothd without any adapter
    bool poweredAtStart = true;
    bool refusePower = false;           // setting Powered fails, as with an rfkill block
    bool connectFails = false;          // every Connect ends in org.bluez.Error.Failed
    double connectTime = 0.05;          // from Connect to Connected
    double resolveTime = 0.1;           // from Connected to ServicesResolved (late: a few seconds)
    double startNotifyTime = 0;         // StartNotify answered this late; values may come first
    std::optional<double> dropAt;       // seconds after subscribing: the link drops
    std::optional<double> restartAt;    // seconds after subscribing: bluetoothd restarts
    double restartGap = 1.0;            // how long org.bluez is away on a restart
    bool wrongTypes = false;            // also send properties and signals of the wrong shape
    std::optional<double> floodAt;      // seconds after subscribing: a burst of pings ...
    int floodCount = 1000;              // ... this many, each to be answered in order
    bool noAcquire = false;             // no AcquireNotify and AcquireWrite (an older bluetoothd): all over the bus
    bool socketsAfterBus = false;       // the bus first: a write still in its socket when Disconnect comes is lost
    bool quiet = false;                 // the transcript shows sessions, failures and the summary only
};

inline constexpr const char* kAdapterPath = "/org/bluez/hci0";
// The face's BlueZ radio keeps this many writes (4096 waiting behind 256 unanswered) and drops
// the rest by design: a flood never has more pings than that unanswered.
inline constexpr int kFaceWriteQueue = 4096 + 256;

// "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF"
std::string DevicePath(const std::string& address);

class FakeBluez {
public:
    FakeBluez(sdbus::IConnection& bus, FakeOptions options, platform::radio::Scenario scenario,
              std::ostream& transcript, std::function<double()> clock = {});
    ~FakeBluez();
    FakeBluez(const FakeBluez&) = delete;
    FakeBluez& operator=(const FakeBluez&) = delete;

    bool Start(std::string& error);  // claims org.bluez and serves the adapter
    void Step();                     // everything pending on the bus and everything due
    double UntilNext() const;        // seconds until something is due (large when nothing)
    std::vector<int> PollFds() const;  // the acquired characteristics' sockets, to poll besides the bus

    // For tests, and the misbehave options: what a real stack does on its own.
    void DropLink(const std::string& address);     // the dongle goes out of range
    void Restart();                                // bluetoothd goes away; back after restartGap
    void RemoveAdapter();                          // the adapter is unplugged
    void Notify(const std::string& address, const std::vector<std::uint8_t>& value);  // a raw notification
    void SendWrongTypes(const std::string& address);  // properties and signals of the wrong shape
    void SetPowered(bool on);
    void ReleaseNotify(const std::string& address);  // closes the socket of AcquireNotify, the link stays

    bool powered() const { return powered_; }
    bool discovering() const { return discovering_; }
    bool nameOwned() const { return nameOwned_; }
    int sessionsStarted() const { return sessionsStarted_; }
    int sessionsEnded() const { return sessionsEnded_; }
    int passed() const;
    int connectCalls() const { return connectCalls_; }
    int floodsAnswered() const { return floodsAnswered_; }
    bool notifyAcquired(const std::string& address) const;  // the face holds the socket of AcquireNotify
    bool writeAcquired(const std::string& address) const;   // ... of AcquireWrite
    const std::vector<std::string>& failures() const { return failures_.last(); }  // the latest
    std::size_t failureCount() const { return failures_.count(); }
    const std::vector<std::vector<std::uint8_t>>& writes(const std::string& address) const;  // the first kKeptWrites
    std::size_t writeCount(const std::string& address) const;                                // all of them
    static constexpr std::size_t kKeptWrites = 64;
    void PrintSummary();

private:
    struct Device;
    struct Application;
    struct Timer {
        double at;
        std::function<void()> action;
    };

    double Now() const { return clock_(); }
    void Line(const std::string& text, bool always = false);
    void Fail(const std::string& text);
    void After(double seconds, std::function<void()> action) { timers_.push_back(Timer{Now() + seconds, std::move(action)}); }

    void MakeAdapter();
    void MakeDevice(Device& d);
    void MakeGatt(Device& d);
    void MakeService(Device& d, const std::string& servicePath);
    void MakeReadCharacteristic(Device& d, const std::string& servicePath);
    void MakeWriteCharacteristic(Device& d, const std::string& servicePath);
    void RemoveGatt(Device& d);
    void Connect(Device& d);
    void EndSession(Device& d, const std::string& why);
    void Drive(Device& d);
    void Written(Device& d, const std::vector<std::uint8_t>& bytes);
    double SinceSubscribed(const Device& d, double now) const;
    void Flood(Device& d);     // the next slice of a flood
    void EndFlood(Device& d);  // every answer came, or the face has been quiet a while (kFloodQuiet)
    static constexpr int kFloodSlice = 4096;     // pings a step at most
    static constexpr double kFloodQuiet = 5.0;   // seconds without an answer that end a flood
    void ReportFailures(Device& d);
    bool SetValue(Device& d, std::vector<std::uint8_t> value);  // false: nobody to send it to
    bool SendBacklog(Device& d);                                // false: the socket is full
    void Subscribe(Device& d, const std::string& how);          // notifications on: the scenario starts
    void ReadWrites(Device& d);                                 // what the face wrote to the acquired socket
    void WatchNotifySocket(Device& d);                          // the face closed it: notifications off
    Device* Find(const std::string& address);
    void RegisterApplication(const std::string& owner, const std::string& path, std::shared_ptr<sdbus::Result<>> reply);
    void RegisterAdvertisement(const std::string& owner, const std::string& path, std::shared_ptr<sdbus::Result<>> reply);
    void Gone(const std::string& owner);  // a program left the bus: its devices go
    void Advertise();  // a device for each advertisement whose program has registered its application

    sdbus::IConnection& bus_;
    FakeOptions options_;
    platform::radio::Scenario scenario_;
    std::ostream& out_;
    std::function<double()> clock_;
    double started_ = 0;

    std::unique_ptr<sdbus::IObject> adapter_;
    bool powered_ = true, discovering_ = false, nameOwned_ = false;
    double nextRssi_ = 0;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<Timer> timers_;
    std::vector<Application> apps_;
    std::vector<std::pair<std::string, std::string>> advertised_;  // owner, name: waiting for its application
    int advertisements_ = 0;
    std::vector<std::shared_ptr<sdbus::IProxy>> calls_;  // proxies of calls to other programs
    std::unique_ptr<void, std::function<void(void*)>> ownerWatch_;  // sdbus::Slot of NameOwnerChanged

    int sessionsStarted_ = 0, sessionsEnded_ = 0, passedBefore_ = 0, connectCalls_ = 0, floodsAnswered_ = 0;
    platform::radio::FailureRecord failures_;  // a face that fails for hours must not grow the fake
};

}  // namespace fake_bluez
