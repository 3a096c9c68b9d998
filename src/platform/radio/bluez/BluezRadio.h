#pragma once
// A Bluetooth LE central on the standard Linux Bluetooth stack: bluetoothd's objects on D-Bus
// (org.bluez, its object manager at "/"), reached through sdbus-c++ without threads.
//
// The bus connection is only ever looked at from DeliverMessages, on the main thread between
// frames: pending messages are processed without blocking, and every call to bluetoothd is made
// asynchronously, so its answer (or a time-out) comes in a later frame. What bluetoothd says is
// kept as a small table of objects (adapters, devices, GATT services and characteristics),
// followed through InterfacesAdded / InterfacesRemoved / PropertiesChanged; only signals from the
// current owner of org.bluez count. bluetoothd going away (its name lost) disconnects everything;
// when the name comes back the table is read again.
//
// Notifications and writes without response go through a packet socket per characteristic when
// bluetoothd hands one over (AcquireNotify, AcquireWrite): a packet then costs a system call and
// no bus message, which sd-bus would decode, copy and allocate for. Where bluetoothd refuses
// (an older one, a characteristic without the flag) they go over the bus as before.
//
// The plug-in's side is the radio core's (RadioCore.h); this is the transport. A Bluetooth restart
// sets the adapter's Powered off and on; once a delivery has made maxCallsPerDelivery handler
// calls, the rest waits on the bus for the next frame; bad input from the bus is dropped with a
// log line, at most one such line a second.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/radio/RadioCore.h"

namespace sdbus {
class IConnection;
class IProxy;
class Message;
class MethodCall;
class MethodReply;
class Error;
class Variant;
}  // namespace sdbus

namespace platform::radio::bluez {

struct BluezOptions {
    std::string busAddress;              // empty: the system bus (DBUS_SYSTEM_BUS_ADDRESS when set)
    std::string adapter;                 // "hci0"; empty: the first adapter there is
    std::function<double()> clock;       // seconds; a steady wall clock by default
    double restartStepTime = 0.6;        // between two steps of a Bluetooth restart
    double connectTimeout = 10.0;        // Connect not answered by then fails
    // Connected, but the services not resolved by then: the device is disconnected, so a dongle
    // whose services never come is not held in bluetoothd after the face has given up on it.
    double servicesTimeout = 15.0;
    std::size_t maxCallsPerDelivery = 1024;
    std::size_t maxWritesInFlight = 256; // WriteValue calls not yet answered
    std::size_t maxQueuedWrites = 4096;  // writes waiting behind those; more are dropped
};

inline constexpr std::size_t kMaxValue = 512;  // the largest value a characteristic carries

class BluezRadio final : public RadioCore {
public:
    explicit BluezRadio(BluezOptions options = {});
    ~BluezRadio() override;

    std::size_t droppedInputs() const { return droppedInputs_; }           // bad messages from the bus so far
    const std::string& adapterPath() const { return adapter_; }           // empty: none

    // engine::BlePlugin
    void Initialize(bool asCentral, bool asPeripheral, Action onInitialized, ErrorHandler onError) override;
    void DeInitialize(Action onDeInitialized) override;
    bool IsBluetoothEnabled() override;

    // What bluetoothd's signals and answers carry, once decoded: the bus's handlers hand them
    // on, and a caller without a bus may too (the fuzzer does), as if bluetoothd had said them.
    using Properties = std::map<std::string, sdbus::Variant>;
    void AddInterfaces(const std::string& path, const std::map<std::string, Properties>& interfaces);
    void RemoveInterfaces(const std::string& path, const std::vector<std::string>& interfaces);
    void ChangeProperties(const std::string& path, const std::string& interface, const Properties& changed,
                          const std::vector<std::string>& invalidated);

private:
    using Reply = std::function<void(sdbus::MethodReply* reply, const sdbus::Error* error)>;

    struct Adapter {
        bool powered = false, discovering = false;
    };
    struct Device {
        std::string adapter, address, name;
        int rssi = 0;
        bool connected = false, servicesResolved = false;
        std::vector<std::uint8_t> advertisingData;  // manufacturer data as AD structures
        std::uint64_t heldReport = 0;               // announced while a search restarted (in this order; 0: not)
    };
    struct Service {
        std::string device, uuid;
    };
    // A socket bluetoothd handed over; closed with its owner.
    class PacketSocket {
    public:
        PacketSocket() = default;
        explicit PacketSocket(int fd) : fd_(fd) {}
        PacketSocket(PacketSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
        PacketSocket& operator=(PacketSocket&& other) noexcept {
            if (this != &other) {
                Close();
                fd_ = std::exchange(other.fd_, -1);
            }
            return *this;
        }
        PacketSocket(const PacketSocket&) = delete;
        PacketSocket& operator=(const PacketSocket&) = delete;
        ~PacketSocket() { Close(); }
        int fd() const { return fd_; }
        explicit operator bool() const { return fd_ >= 0; }
        void Close();
        std::size_t Unread() const;  // bytes sent that the other end has not read yet

    private:
        int fd_ = -1;
    };
    enum class Acquired : std::uint8_t { Untried, Asking, Held, Refused };
    struct Characteristic {
        std::string service, uuid;
        Acquired notifyState = Acquired::Untried, writeState = Acquired::Untried;
        PacketSocket notify, write;
        std::size_t writeMax = 0;  // the longest write the socket takes: the link's MTU less the header
    };
    // A connection: the device object it is made through.
    struct Link : Peripheral {
        std::string path;
        bool servicesReported = false;
        double servicesDeadline = 0;  // connected, its services due by then
    };
    struct PendingWrite {
        std::string path;  // empty: still to be found from the service and characteristic, once services are resolved
        std::vector<std::uint8_t> data;
        std::string address, service, characteristic;
    };
    // A link the face hung up on while its writes were still in a socket or the queue: the
    // Disconnect waits for them to be sent and for bluetoothd to read them, a while at most.
    struct Closing {
        std::string path, address;
        double deadline = 0;
    };
    enum class Sent : std::uint8_t { Sent, Wait, TooLong };

    // RadioCore
    void Poll(double now) override;
    void Overdue(double now) override;
    void SetBluetooth(bool on) override { SetPowered(on); }
    void StartSearch() override { StartDiscovery(); }
    void StopSearch() override { StopDiscovery(); }
    std::shared_ptr<Peripheral> NewPeripheral(std::string_view address, std::string& why) override;
    bool OpenLink(const std::shared_ptr<Peripheral>& p, std::string& why) override;
    void CloseLink(Peripheral& p) override;
    bool StartNotifications(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                            const std::shared_ptr<NotificationStateHandler>& onState, std::string& why) override;
    const char* WriteValue(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                           std::span<const std::uint8_t> data) override;

    void DropInput(const std::string& what);  // bad input from the bus: one log line a second at most
    bool Bus() const { return connection_ != nullptr; }

    void Call(const std::string& destination, const std::string& path, const char* interface, const char* method,
              const std::function<void(sdbus::MethodCall&)>& fill, Reply done, double timeoutSeconds = 25);
    sdbus::IProxy& ProxyFor(const std::string& destination, const std::string& path);

    // Reading what bluetoothd says.
    void OnSignal(sdbus::Message& message);
    void OnNameOwnerChanged(sdbus::Message& message);
    void ReadObjects();
    void OnObjects(sdbus::MethodReply& reply);
    void UpdateAdapter(const std::string& path, Adapter& a, const Properties& p);
    void UpdateDevice(const std::string& path, Device& d, const Properties& p, bool added);
    void OnValue(const std::string& path, const sdbus::Variant& value);
    void OnValue(const std::string& path, std::span<const std::uint8_t> bytes);
    void ReadValueChange(const std::string& path, sdbus::Message& message);
    void ChooseAdapter();
    void LoseBluetoothd(const std::string& why);
    void Finish(bool ok, const std::string& error);  // Initialize's answer

    // Peripherals.
    Link* FindLink(std::string_view address);  // connected
    Link* FindByPath(const std::string& path);
    void DeviceChanged(const std::string& path);
    void ReportServices(Link& p);
    const Characteristic* FindCharacteristic(std::string_view address, std::string_view serviceUUID,
                                             std::string_view characteristicUUID, const std::string** path);
    void PumpWrites();
    Sent TrySend(const std::string& path, std::span<const std::uint8_t> data);    // the socket, else the bus
    void SendWrite(const std::string& path, std::span<const std::uint8_t> data);  // on the bus
    void Disconnect(const std::string& path, const std::string& address);

    // The characteristics' sockets.
    Link* LinkOf(const Characteristic& c);  // connected
    void AcquireNotify(const std::string& path, const std::shared_ptr<NotificationStateHandler>& onState,
                       const std::string& address);
    void StartNotify(const std::string& path, const std::shared_ptr<NotificationStateHandler>& onState,
                     const std::string& address);
    void AcquireWrite(const std::string& path);
    void ReadSockets(double now);
    void ReadNotifications(const std::string& path, Characteristic& c, Link& link);
    bool UnreadWrites(const std::string& devicePath);
    bool WritesWaitFor(const std::string& address) const;  // in the queue, not sent yet

    // Searching.
    void StartDiscovery();
    void StopDiscovery();
    void SetPowered(bool on);

    BluezOptions options_;

    // Destroyed in reverse: the match slots and proxies go before the connection they live on.
    std::unique_ptr<sdbus::IConnection> connection_;
    std::vector<std::unique_ptr<void, std::function<void(void*)>>> matches_;  // sdbus::Slot
    std::map<std::string, std::unique_ptr<sdbus::IProxy>> proxies_;     // bluetoothd's objects, by path
    std::map<std::string, std::unique_ptr<sdbus::IProxy>> busProxies_;  // the bus daemon's
    std::uint64_t epoch_ = 0;  // a new one on each (re)start: older answers are ignored

    std::string owner_;        // unique bus name of bluetoothd; empty while it is away
    bool initializing_ = false, initialized_ = false, objectsRead_ = false;
    Action onInitialized_;
    ErrorHandler onError_;

    std::map<std::string, Adapter> adapters_;
    std::map<std::string, Device> devices_;
    std::map<std::string, Service> services_;
    std::map<std::string, Characteristic> characteristics_;
    std::string adapter_;

    bool discoveryCalled_ = false;
    std::uint64_t reportsHeld_ = 0;  // a search restarts: what is announced meanwhile waits for it

    std::deque<PendingWrite> writes_;
    std::size_t writesInFlight_ = 0;
    std::vector<std::uint8_t> writeBuffer_;  // kept, so a write needs no buffer of its own
    std::vector<std::uint8_t> valueBuffer_;  // kept, so a notification needs none either
    std::array<std::uint8_t, kMaxValue> packet_{};  // what a socket brings
    std::vector<std::string> acquired_;             // characteristics holding a socket
    std::vector<Closing> closing_;

    std::size_t droppedInputs_ = 0, droppedSinceLog_ = 0;
    double nextDropLog_ = -1e9;
};

// The factory the app uses for --radio bluez.
std::unique_ptr<BluezRadio> MakeBluezRadio(const BluezOptions& options);

}  // namespace platform::radio::bluez
