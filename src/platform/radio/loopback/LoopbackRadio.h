#pragma once
// A Bluetooth LE central whose peripherals are virtual dongles on this machine: each one a
// zelto-dongle-sim serving a Unix-domain socket in the per-user dongle directory
// (DongleDirectory.h). Searching probes every socket there for its advertisement; connecting
// opens a session that reports the dongle's services and characteristics; subscribing starts
// its notifications; writes go to it as frames; a dongle that goes away is a disconnection.
//
// The plug-in's side is the radio core's (RadioCore.h); this is the transport. A Bluetooth
// restart turns the simulated Bluetooth really off between its second and third step.
//
// Nothing blocks: every socket is non-blocking and is looked at from DeliverMessages. One
// delivery reads at most maxCallsPerDelivery frames, so a dongle that floods the link cannot hold
// up a frame; the rest waits in the socket for the next frame. A dongle that sends a malformed
// frame or one over the size limit loses its link, with an error in the log.
//
// As a real link's supervision time-out does, a connected dongle that sends nothing at all (not
// even a keep-alive, FrameLink.h) for supervisionTimeout is lost: a disconnection, with a warning.
//
// Searching probes the directory's sockets (only sockets: other files never count) a bounded
// number at a time. Each look chooses over the whole listing, in three rounds that each go on
// where they stopped: sockets that answered their last probe, sockets never probed, and sockets
// that did not answer once their back-off is over (doubling up to maxProbeBackoff). Those never
// probed get half of every look's probes and those that answered a quarter, whatever else is
// there: a silent socket holds a probe for probeTimeout at most, so at least 32 sockets never
// probed are probed a second (with the default 2 s), and a dongle among N of them is found within
// N / 32 s plus a look (2000: about a minute); one that answered is probed again at every look.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/radio/RadioCore.h"
#include "platform/radio/loopback/FrameLink.h"

namespace platform::radio::loopback {

class LoopbackRadio final : public RadioCore {
public:
    struct Options {
        std::string directory;               // empty: OpenDongleDirectory()
        std::function<double()> clock;       // seconds; a steady wall clock by default
        bool bluetoothOn = true;             // the simulated Bluetooth at start
        double scanInterval = 1.0;           // between two looks at the dongle directory
        double restartStepTime = 0.6;        // between two steps of a Bluetooth restart
        double connectTimeout = 5.0;         // a dongle that does not answer Connect in time fails
        double probeTimeout = 2.0;
        double maxProbeBackoff = 30.0;       // the longest wait before a silent socket is probed again
        double supervisionTimeout = 6.0;     // a connected dongle silent this long is lost; <= 0: never
        std::size_t maxCallsPerDelivery = 1024;
    };

    LoopbackRadio();
    explicit LoopbackRadio(Options options);
    ~LoopbackRadio() override;

    const std::string& directory() const { return directory_; }        // empty when unusable
    const std::string& directoryError() const { return directoryError_; }

    // engine::BlePlugin
    void Initialize(bool asCentral, bool asPeripheral, Action onInitialized, ErrorHandler onError) override;
    void DeInitialize(Action onDeInitialized) override;
    bool IsBluetoothEnabled() override { return bluetoothOn_; }

private:
    // A connection: a session on the dongle's socket.
    struct Session : Peripheral {
        std::unique_ptr<FrameLink> link;
        double lastHeard = 0;                // when the dongle last sent anything
    };
    enum class Kind { Good, New, Due };      // answered / never probed / back-off over
    struct Probe {
        std::string path;
        std::unique_ptr<FrameLink> link;
        double deadline = 0;
        Kind kind = Kind::New;
    };
    struct Known {
        std::string name, path;
    };
    // How a socket answered its last probe; a silent one is probed again after `until`.
    struct Standing {
        bool answered = false;
        double until = 0, wait = 0;
        std::uint64_t look = 0;              // the last look that listed it
    };
    static constexpr std::size_t kKinds = 3;
    class Round;

    // RadioCore
    void Poll(double now) override;
    void Held() override;
    void SetBluetooth(bool on) override;
    void StartSearch() override { nextLook_ = Now(); }
    void StopSearch() override;
    std::shared_ptr<Peripheral> NewPeripheral(std::string_view address, std::string& why) override;
    bool OpenLink(const std::shared_ptr<Peripheral>& p, std::string& why) override;
    void DropLink(Peripheral& p) override;
    void CloseLink(Peripheral& p) override;
    bool StartNotifications(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                            const std::shared_ptr<NotificationStateHandler>& onState, std::string& why) override;
    const char* WriteValue(Peripheral& p, std::string_view serviceUUID, std::string_view characteristicUUID,
                           std::span<const std::uint8_t> data) override;

    void LookAround(double now);
    void StartProbe(const std::string& file, Kind kind, double now);
    void ServiceProbes(double now);
    void BackOffFrom(const std::string& file, double now);  // the socket did not answer its probe
    void ServiceSession(Session& s, double now);
    bool Dispatch(Session& s, const Message& m, std::string& error);  // false: protocol broken

    Options options_;
    std::string directory_, directoryError_;
    bool initialized_ = false, bluetoothOn_ = true;
    double nextLook_ = 0;

    std::vector<Probe> probes_;
    bool servicingProbes_ = false;
    std::uint64_t look_ = 0;
    std::array<std::string, kKinds> cursor_;           // where each kind's round goes on
    std::map<std::string, Standing, std::less<>> standing_;  // by socket file name
    std::map<std::string, Known, std::less<>> known_;  // by address: what the last advertisements said
};

}  // namespace platform::radio::loopback
