/*
 * Plays a dongle as a BlueZ peripheral: it puts a GATT service and an advertisement on D-Bus, has
 * bluetoothd register them, and runs the scenario afresh for each subscription. RunBluezDongle
 * calls Start once and then alternates Step and Wait until a limit, a stop or a failure. Incoming
 * calls and registration replies are handled inside Step, on the same thread as the scenario, so
 * the session state they share needs no lock. Writes go to the scenario engine to be judged, and
 * steps that fall due go out as notifications.
 */
#include "BluezDongle.h"

#include <poll.h>

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "engine/DongleProtocol.h"
#include "engine/TextLines.h"

namespace dongle_sim {
namespace {

using engine::dongle::kReadCharacteristicUUID;
using engine::dongle::kServiceUUID;
using engine::dongle::kWriteCharacteristicUUID;

constexpr const char* kService1 = "org.bluez.GattService1";
constexpr const char* kCharacteristic1 = "org.bluez.GattCharacteristic1";
constexpr const char* kAdvertisement1 = "org.bluez.LEAdvertisement1";
// Root of the GATT objects and home of their object manager. The advertisement lies outside this
// path, so it is not listed as part of the application.
constexpr const char* kAppPath = "/zelto/dongle";
constexpr const char* kAdvertisementPath = "/zelto/advertisement0";

using Props = std::map<std::string, sdbus::Variant>;

// Seconds on the monotonic clock. Wait subtracts this from sd-bus deadlines, which use the same
// clock, so a wall clock would break it.
double Clock() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

BluezDongle::BluezDongle(DongleConfig config, platform::radio::Scenario scenario, std::ostream& transcript)
    : config_(std::move(config)), scenario_(std::move(scenario)), out_(transcript), started_(Clock()) {}

// The proxy and the exported objects use the connection by reference, so they go first and bus_
// last.
BluezDongle::~BluezDongle() {
    adapter_.reset();
    advertisement_.reset();
    writeChar_.reset();
    readChar_.reset();
    service_.reset();
    bus_.reset();
}

// Stamps count from construction. With quiet set, just the lines marked always are written; the
// flush lets a reader on a pipe see each line at once.
void BluezDongle::Line(const std::string& text, bool always) {
    if (config_.quiet && !always) return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%9.3f] ", Clock() - started_);
    out_ << stamp << text << '\n';
    out_.flush();
}

// failures_ outlives the session: it feeds the summary and the exit code.
void BluezDongle::Fail(const std::string& text) {
    failures_.push_back(text);
    Line("FAIL " + text, true);
}

// Prints what the engine's callback has queued. The queue lets a caller write the line for the
// event first and the failures it caused after it. Needs run_ to be set, so EndSession calls this
// before dropping the engine.
void BluezDongle::ReportFailures() {
    if (!run_) return;
    for (const std::string& f : unreported_) Fail(f);
    unreported_.clear();
}

// The dongle's GATT service, its two characteristics and its advertisement, as objects on the
// bus for bluetoothd to read once they are registered.
void BluezDongle::ServeGattAndAdvertisement() {
    const std::string servicePath = std::string(kAppPath) + "/service0";
    service_ = sdbus::createObject(*bus_, servicePath);
    service_->registerProperty("UUID").onInterface(kService1).withGetter([] { return std::string(kServiceUUID); });
    service_->registerProperty("Primary").onInterface(kService1).withGetter([] { return true; });
    service_->registerProperty("Includes").onInterface(kService1).withGetter([] { return std::vector<sdbus::ObjectPath>{}; });
    service_->finishRegistration();

    readChar_ = sdbus::createObject(*bus_, servicePath + "/char0");
    readChar_->registerMethod("ReadValue").onInterface(kCharacteristic1).withInputParamNames("options")
        .withOutputParamNames("value").implementedAs([this](const Props&) { return readValue_; });
    readChar_->registerMethod("StartNotify").onInterface(kCharacteristic1).implementedAs([this] {
        // A repeated StartNotify must not restart a scenario that is under way.
        if (notifying_) return;
        notifying_ = true;
        // A new engine for each subscription, so no progress carries over from the session before.
        run_ = std::make_unique<platform::radio::ScenarioEngine>(scenario_);
        unreported_.clear();
        // Set before Connected and Subscribed, so a failure raised by either is caught. It is
        // printed at the next ReportFailures.
        run_->onFailure = [this](const std::string& f) { unreported_.push_back(f); };
        run_->Connected();
        Line("session " + std::to_string(++session_) + ": a face subscribed; the scenario starts", true);
        run_->Subscribed(Clock());
    });
    readChar_->registerMethod("StopNotify").onInterface(kCharacteristic1).implementedAs([this] {
        if (notifying_) EndSession("the face unsubscribed");
    });
    readChar_->registerProperty("UUID").onInterface(kCharacteristic1).withGetter([] { return std::string(kReadCharacteristicUUID); });
    // servicePath is captured by value because the getter runs long after this function has
    // returned.
    readChar_->registerProperty("Service").onInterface(kCharacteristic1).withGetter([servicePath] { return sdbus::ObjectPath(servicePath); });
    readChar_->registerProperty("Value").onInterface(kCharacteristic1).withGetter([this] { return readValue_; });
    readChar_->registerProperty("Notifying").onInterface(kCharacteristic1).withGetter([this] { return notifying_; });
    readChar_->registerProperty("Flags").onInterface(kCharacteristic1).withGetter([] { return std::vector<std::string>{"read", "notify"}; });
    readChar_->finishRegistration();

    writeChar_ = sdbus::createObject(*bus_, servicePath + "/char1");
    writeChar_->registerMethod("WriteValue").onInterface(kCharacteristic1).withInputParamNames("value", "options")
        .implementedAs([this](const std::vector<std::uint8_t>& value, const Props&) {
            // 512 bytes are accepted and 513 are not. The throw becomes a D-Bus error reply, and
            // the scenario never sees the value.
            if (value.size() > 512) throw sdbus::Error("org.bluez.Error.InvalidValueLength", "Invalid Length");
            writeValue_ = value;
            const std::string hex = platform::radio::HexBytes(value);
            // A write without a subscription is logged but not judged, as there is no scenario to
            // hold it against.
            if (!run_) {
                Line("<- write  " + hex + " (no session)");
                return;
            }
            const auto v = run_->Written(value);
            Line("<- write  " + hex + (v.kind == platform::radio::ScenarioEngine::Verdict::Kind::Passed ? "   ok, line " + std::to_string(v.line) : std::string()));
            ReportFailures();
        });
    writeChar_->registerProperty("UUID").onInterface(kCharacteristic1).withGetter([] { return std::string(kWriteCharacteristicUUID); });
    writeChar_->registerProperty("Service").onInterface(kCharacteristic1).withGetter([servicePath] { return sdbus::ObjectPath(servicePath); });
    writeChar_->registerProperty("Flags").onInterface(kCharacteristic1).withGetter([] {
        return std::vector<std::string>{"write-without-response", "write"};
    });
    writeChar_->finishRegistration();

    advertisement_ = sdbus::createObject(*bus_, kAdvertisementPath);
    advertisement_->registerMethod("Release").onInterface(kAdvertisement1).implementedAs([this] {
        Line("bluetoothd released the advertisement", true);
    });
    advertisement_->registerProperty("Type").onInterface(kAdvertisement1).withGetter([] { return std::string("peripheral"); });
    advertisement_->registerProperty("ServiceUUIDs").onInterface(kAdvertisement1).withGetter([] {
        return std::vector<std::string>{std::string(kServiceUUID)};
    });
    advertisement_->registerProperty("LocalName").onInterface(kAdvertisement1).withGetter([this] { return config_.name; });
    advertisement_->registerProperty("Includes").onInterface(kAdvertisement1).withGetter([] { return std::vector<std::string>{"tx-power"}; });
    advertisement_->finishRegistration();
}

// True means the registrations were sent, not accepted. A refusal comes later, while Step runs,
// and is kept in fatal_; error is filled when this returns false.
bool BluezDongle::Start(const std::string& bus, std::string& error) {
    try {
        // An empty address selects the system bus; anything else is taken as the address of a bus
        // to connect to.
        bus_ = bus.empty() ? sdbus::createSystemBusConnection() : sdbus::createSessionBusConnectionWithAddress(bus);
        bus_->addObjectManager(kAppPath, sdbus::floating_slot);

        // Which adapter can both serve GATT and advertise. A plain call is fine here: bluetoothd
        // answers GetManagedObjects without asking us anything.
        auto root = sdbus::createProxy(*bus_, "org.bluez", "/");
        std::map<sdbus::ObjectPath, std::map<std::string, Props>> objects;
        root->callMethod("GetManagedObjects").onInterface("org.freedesktop.DBus.ObjectManager").storeResultsTo(objects);
        std::string adapterPath;
        // The map is sorted by path, so with two suitable adapters, hci0 and hci1, hci0 is taken.
        for (const auto& [path, interfaces] : objects) {
            if (interfaces.count("org.bluez.GattManager1") && interfaces.count("org.bluez.LEAdvertisingManager1")) {
                adapterPath = path;
                break;
            }
        }
        if (adapterPath.empty()) {
            error = "bluetoothd has no adapter that can advertise and serve GATT";
            return false;
        }

        // The objects must be on the bus before the registrations below, since bluetoothd reads
        // them in answer.
        ServeGattAndAdvertisement();

        // bluetoothd reads the application and the advertisement before it answers: asynchronous.
        adapter_ = sdbus::createProxy(*bus_, "org.bluez", adapterPath);
        // Makes the reply handler for one registration. what points to a string literal, so it is
        // still valid when the reply arrives after Start has returned.
        auto registered = [this](const char* what) {
            return [this, what](const sdbus::Error* e) {
                if (e) {
                    fatal_ = std::string(what) + " was refused: " + e->getName() + " " + e->getMessage();
                    Line(fatal_, true);
                    return;
                }
                // The two replies may come in either order. If one is refused the count stays at 1
                // and this line is not printed.
                if (++registered_ == 2) Line("advertising " + config_.name + "; waiting for a face", true);
            };
        };
        adapter_->callMethodAsync("RegisterApplication").onInterface("org.bluez.GattManager1")
            .withArguments(sdbus::ObjectPath(kAppPath), Props{}).uponReplyInvoke(registered("the GATT application"));
        adapter_->callMethodAsync("RegisterAdvertisement").onInterface("org.bluez.LEAdvertisingManager1")
            .withArguments(sdbus::ObjectPath(kAdvertisementPath), Props{}).uponReplyInvoke(registered("the advertisement"));
        Line("registering " + config_.name + " with bluetoothd at " + adapterPath, true);
    } catch (const sdbus::Error& e) {
        error = "bluetoothd: " + e.getName() + " " + e.getMessage();
        return false;
    }
    return true;
}

void BluezDongle::Notify(const std::vector<std::uint8_t>& bytes) {
    // Must come before the signal: the value sent with it is fetched through the Value getter,
    // which returns readValue_.
    readValue_ = bytes;
    readChar_->emitPropertiesChangedSignal(kCharacteristic1, {"Value"});
}

void BluezDongle::Step() {
    // Handles what has arrived, up to 10000 messages, so a busy bus cannot hold up the scenario
    // for good; the rest wait for the next Step.
    for (int n = 0; n < 10000 && bus_->processPendingRequest(); ++n) {
    }
    // Tested after the bus work, because a handler may just have started or ended the session.
    if (!run_ || !notifying_) return;
    const double now = Clock();
    // Sends each step that is due by now, so several may go out in one call after a long wait.
    // Failures noted while looking for a step are printed ahead of it.
    while (const platform::radio::ScenarioStep* step = run_->NextDue(now)) {
        ReportFailures();
        Notify(step->bytes);
        Line("-> notify " + platform::radio::HexBytes(step->bytes) + "   line " + std::to_string(step->line) + ": " + step->text);
    }
    // Catches failures noted by the last NextDue, which gave no step and so skipped the loop body.
    ReportFailures();
}

// Sleeps until the bus has traffic or the earliest of three times: maxSeconds, the next scenario
// step, or sd-bus's own deadline.
void BluezDongle::Wait(double maxSeconds) {
    double wait = maxSeconds;
    if (run_ && notifying_) wait = std::min(wait, run_->UntilNext(Clock()));
    const auto poll = bus_->getEventLoopPollData();
    // The deadline is an absolute time in microseconds, with UINT64_MAX for none. At clock 5.0, a
    // deadline of 5020000 leaves 0.02 s; one already past gives 0.
    if (poll.timeout_usec != UINT64_MAX) wait = std::min(wait, std::max(0.0, static_cast<double>(poll.timeout_usec) / 1e6 - Clock()));
    // Part milliseconds are rounded up: 0.0004 s becomes 1 ms, where rounding down would give 0
    // and spin until the time came.
    pollfd fd{poll.fd, static_cast<short>(poll.events), 0};
    ::poll(&fd, 1, wait <= 0 ? 0 : static_cast<int>(std::min(wait, 1.0) * 1000.0 + 0.999));
}

void BluezDongle::EndSession(const std::string& why) {
    notifying_ = false;
    if (!run_) return;
    // End comes before the report so that failures it raises are printed within this session. The
    // step and pass counts must also be read before run_ is reset.
    run_->End();
    ReportFailures();
    Line("session " + std::to_string(session_) + ": ended, " + why + " (" + std::to_string(run_->stepsSent()) + " steps sent)",
         true);
    passedBefore_ += run_->passed();
    run_.reset();
    ++sessionsEnded_;
}

// A session still open is ended first, so its passes and failures are in the totals.
void BluezDongle::PrintSummary() {
    if (run_) EndSession("the dongle stopped");
    Line(config_.name + ": " + std::to_string(sessionsEnded_) + " session(s), " + std::to_string(passedBefore_) +
             " expectation(s) met, " + std::to_string(failures_.size()) + " failed",
         true);
}

// Returns 0 when no expectation failed, 1 for failed expectations, a lost bus or a timeout short
// of the wanted sessions, and 2 when the dongle could not start or failed() became true.
int RunBluezDongle(const SimOptions& o, platform::radio::Scenario scenario, const std::string& source,
                   const std::atomic<bool>& stop) {
    BluezDongle dongle(o.dongle, std::move(scenario), std::cout);
    std::string error;
    if (!dongle.Start(o.bus.value_or(""), error)) {
        std::fprintf(stderr, "zelto-dongle-sim: %s\n", engine::OneLine(error).c_str());
        return 2;
    }
    std::cout << "running " << source << " on every session; stop with Ctrl-C" << std::endl;
    const double start = Clock();
    bool timedOut = false;
    try {
        while (!stop && !dongle.failed()) {
            dongle.Step();
            // Checked before the timeout, so a last session that ends just as time runs out still
            // counts as done.
            if (o.sessions && dongle.sessionsEnded() >= *o.sessions) break;
            if (o.timeout && Clock() - start > *o.timeout) {
                // Running out of time is an error just when a number of sessions was asked for.
                // With a timeout alone it is the normal end of the run, and the expectations
                // decide the result.
                timedOut = o.sessions.has_value();
                break;
            }
            // The 0.05 s ceiling bounds how long a stop request or the timeout can go unnoticed on
            // a silent bus.
            dongle.Wait(0.05);
        }
    } catch (const sdbus::Error& e) {
        std::fprintf(stderr, "zelto-dongle-sim: the bus failed: %s\n", engine::OneLine(e.getMessage()).c_str());
        return 1;
    }
    if (dongle.failed()) return 2;
    dongle.PrintSummary();
    if (timedOut) {
        std::fprintf(stderr, "zelto-dongle-sim: timed out after %g s with %d of %d session(s) ended\n", *o.timeout,
                     dongle.sessionsEnded(), o.sessions.value_or(0));
        return 1;
    }
    return dongle.failures().empty() ? 0 : 1;
}

}  // namespace dongle_sim
