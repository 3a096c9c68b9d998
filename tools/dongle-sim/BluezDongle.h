#pragma once
// The virtual dongle as a real Bluetooth LE peripheral, through bluetoothd on D-Bus: the
// dongle's GATT service is served as an application (GattManager1.RegisterApplication) and
// "ZeltoDongle<suffix>" advertised (LEAdvertisingManager1.RegisterAdvertisement). A session runs
// from the face's StartNotify on the read characteristic to its StopNotify (bluetoothd sends that
// when the face disconnects): the scenario's steps go out as notifications, the face's writes are
// checked against the expect lines, as on the loopback link.
//
// Registration is asynchronous: bluetoothd reads our objects before it answers.

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DongleServer.h"
#include "SimOptions.h"
#include "platform/radio/ScenarioEngine.h"
#include "platform/radio/Scenario.h"

namespace sdbus {
class IConnection;
class IObject;
class IProxy;
}  // namespace sdbus

namespace dongle_sim {

class BluezDongle {
public:
    BluezDongle(DongleConfig config, platform::radio::Scenario scenario, std::ostream& transcript);
    ~BluezDongle();
    BluezDongle(const BluezDongle&) = delete;
    BluezDongle& operator=(const BluezDongle&) = delete;

    // Connects to the bus (empty: the system bus), finds an adapter with both managers and
    // registers; the answers come during Step.
    bool Start(const std::string& bus, std::string& error);
    void Step();
    void Wait(double maxSeconds);  // until the bus has something or a step is due

    bool registered() const { return registered_ == 2; }
    bool failed() const { return !fatal_.empty(); }  // bluetoothd refused us
    int sessionsEnded() const { return sessionsEnded_; }
    const std::vector<std::string>& failures() const { return failures_; }
    void PrintSummary();

private:
    void Line(const std::string& text, bool always = false);
    void Fail(const std::string& text);
    void ReportFailures();
    void EndSession(const std::string& why);
    void Notify(const std::vector<std::uint8_t>& bytes);
    void ServeGattAndAdvertisement();  // sdbus errors are the caller's

    DongleConfig config_;
    platform::radio::Scenario scenario_;
    std::ostream& out_;
    double started_ = 0;

    std::unique_ptr<sdbus::IConnection> bus_;
    std::unique_ptr<sdbus::IObject> service_, readChar_, writeChar_, advertisement_;
    std::unique_ptr<sdbus::IProxy> adapter_;
    int registered_ = 0;
    std::string fatal_;

    std::vector<std::uint8_t> readValue_, writeValue_;
    bool notifying_ = false;
    std::unique_ptr<platform::radio::ScenarioEngine> run_;
    std::vector<std::string> unreported_;  // the run's failures not yet said
    int session_ = 0, sessionsEnded_ = 0, passedBefore_ = 0;
    std::vector<std::string> failures_;
};

// zelto-dongle-sim --radio bluez: serves until stop, --sessions or --timeout; the exit status.
int RunBluezDongle(const SimOptions& options, platform::radio::Scenario scenario, const std::string& source,
                   const std::atomic<bool>& stop);

}  // namespace dongle_sim
