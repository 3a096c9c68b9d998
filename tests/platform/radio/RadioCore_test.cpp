/*
 * Drives RadioCore through a transport whose input is a list filled by hand and whose clock is a
 * double the test moves. A test pushes Events, DeliverMessages leads to Poll, Poll turns them into
 * core calls such as LinkUp or ValueNotified, and the core answers through the handlers Face
 * registered. Opening a link and writing reach the transport during the call itself, while the
 * reports to the face wait for a delivery. Both records are compared as whole lists, so a wrong
 * order or a repeated report fails a test just as a missing one does.
 */
#include "platform/radio/RadioCore.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/DongleProtocol.h"
#include "support/LogCapture.h"

namespace {

using engine::dongle::kReadCharacteristicUUID;
using engine::dongle::kServiceUUID;
using engine::dongle::kWriteCharacteristicUUID;
using Bytes = std::vector<std::uint8_t>;

// A transport as small as one can be: its input is a list the test fills, read one event a budget
// unit, the way a transport that polls an event queue reads it.
class ListTransport final : public platform::radio::RadioCore {
public:
    // What text holds depends on kind: the device's name for Found, a service UUID for Service, a
    // characteristic UUID for Value and the reason for Lost. Up needs the address alone, and value
    // is read just for Value.
    struct Event {
        enum Kind { Found, Up, Service, Value, Lost } kind;
        std::string address, text;
        Bytes value;
    };

    // The clock reads the caller's variable by reference, so now must outlive the transport; the
    // tests declare it first. Adding to now is what moves time for the core.
    explicit ListTransport(double& now, std::size_t budget = 1024)
        : RadioCore({.logName = "List radio", .clock = [&now] { return now; }, .maxCallsPerDelivery = budget}) {}

    std::deque<Event> input;
    std::vector<std::string> actions;  // what the core asked of the transport
    std::vector<Bytes> sent;
    bool bluetooth = true, refuseLink = false, upAtOnce = false;
    int held = 0;

    // Queues the callback instead of running it, so it runs inside a later DeliverMessages. The
    // connection test uses this to call the radio from the middle of a delivery.
    void Initialize(bool, bool, Action onInitialized, ErrorHandler) override { Queue(std::move(onInitialized)); }
    void DeInitialize(Action) override {}
    bool IsBluetoothEnabled() override { return bluetooth; }

protected:
    void Poll(double) override {
        // The empty check comes before Take, so an empty list uses up no budget. When Take
        // refuses, the event is still at the front and waits for the next delivery, which keeps
        // the order and loses nothing.
        while (!input.empty() && Take()) {
            Event e = std::move(input.front());
            input.pop_front();
            // Null when the core doesn't know the address. Found goes ahead without a peripheral;
            // the other kinds are then dropped, though they have already used a unit of budget.
            Peripheral* p = Find(e.address, false);
            switch (e.kind) {
                case Event::Found: PeripheralFound(e.address, e.text, -40, {}); break;
                case Event::Up: if (p) LinkUp(*p); break;
                case Event::Service: if (p) ServiceFound(*p, e.text); break;
                case Event::Value: if (p) ValueNotified(*p, e.text, e.value); break;
                case Event::Lost: if (p) Lose(*p, e.text); break;
            }
        }
    }
    void Held() override { ++held; }
    // Changes the flag that IsBluetoothEnabled returns as well as recording the call, so a
    // restart's off and on can be seen both as state and as actions.
    void SetBluetooth(bool on) override {
        bluetooth = on;
        actions.push_back(on ? "on" : "off");
    }
    void StartSearch() override { actions.push_back("start"); }
    void StopSearch() override { actions.push_back("stop"); }
    bool OpenLink(const std::shared_ptr<Peripheral>& p, std::string& why) override {
        actions.push_back("open " + p->address);
        why = "refused";
        // Reports the link from inside OpenLink, before the core has its return value. This is the
        // awkward case where success arrives while the connect call is still running.
        if (upAtOnce) LinkUp(*p);  // already connected by someone else
        return !refuseLink;
    }
    // Only notes the request and pushes no Lost event. The "disconnected" report after a hang-up
    // therefore comes from the core itself, not from an answer of the transport.
    void DropLink(Peripheral& p) override { actions.push_back("drop " + p.address); }
    void CloseLink(Peripheral& p) override { actions.push_back("close " + p.address); }
    // Accepts without calling the state handler, so values must reach a subscriber with no word
    // that notifications have started.
    bool StartNotifications(Peripheral&, std::string_view, std::string_view, const std::shared_ptr<NotificationStateHandler>&,
                            std::string&) override {
        return true;
    }
    const char* WriteValue(Peripheral&, std::string_view, std::string_view, std::span<const std::uint8_t> data) override {
        // Copies the bytes, since the span is just a view of the caller's buffer.
        sent.emplace_back(data.begin(), data.end());
        return nullptr;
    }
};

// The face's side: every handler call, in order.
struct Face {
    std::vector<std::string> heard;
    std::vector<Bytes> values;

    void Connect(ListTransport& radio, const std::string& address) {
        radio.ConnectToPeripheral(
            address, [this](std::string_view a) { heard.push_back("connected " + std::string(a)); },
            [this](std::string_view, std::string_view s) { heard.push_back("service " + std::string(s)); }, {},
            [this](std::string_view a) { heard.push_back("disconnected " + std::string(a)); },
            [this] { heard.push_back("failed"); });
    }
    void Subscribe(ListTransport& radio, const std::string& address) {
        radio.SubscribeCharacteristicWithDeviceAddress(
            address, kServiceUUID, kReadCharacteristicUUID, {},
            [this](std::string_view, std::string_view, std::span<const std::uint8_t> v) { values.emplace_back(v.begin(), v.end()); });
    }
    // With first false the search is a restart that goes through the Bluetooth off and on steps;
    // with first true it does not, and fails if Bluetooth is off.
    void Scan(ListTransport& radio, bool first) {
        radio.ScanForPeripheralsWithServices(
            {}, [this](std::string_view a, std::string_view) { heard.push_back("found " + std::string(a)); }, {},
            [this](std::string_view s) { heard.push_back(std::string(s)); }, false, 0, first);
    }
};

const std::string kA = "AA:00:00:00:00:01", kB = "BB:00:00:00:00:02";

TEST(RadioCore, ARestartStepsThroughItsStatusesAStepApartAndOnlyThenReportsWhatItFinds) {
    double now = 0;
    ListTransport radio(now);
    Face face;
    face.Scan(radio, false);
    std::vector<bool> bluetooth;
    for (int step = 0; step < 5; ++step) {
        // A device is offered before each of the five deliveries, at 0, 0.6, 1.2, 1.8 and 2.4
        // seconds, yet "found" is expected once, after StartingSearch. What is seen during the
        // earlier steps must not reach the face.
        radio.input.push_back({ListTransport::Event::Found, kA, "ZeltoDongleA", {}});
        radio.DeliverMessages();
        bluetooth.push_back(radio.IsBluetoothEnabled());
        now += 0.6;
    }
    EXPECT_EQ(face.heard, (std::vector<std::string>{"StoppingScan", "DisablingBluetooth", "EnablingBluetooth",
                                                    "StartingDiscovery", "StartingSearch", "found " + kA}));
    EXPECT_EQ(radio.actions, (std::vector<std::string>{"stop", "off", "on", "start"}));
    // One reading after each delivery: Bluetooth is off after the second, at 0.6, and on again
    // after the third, at 1.2.
    EXPECT_EQ(bluetooth, (std::vector<bool>{true, false, true, true, true}));

    // Cut short with Bluetooth off: it comes back on, and the rest of the steps never come.
    face.heard.clear();
    radio.actions.clear();
    face.Scan(radio, false);
    now += 0.7;
    radio.DeliverMessages();
    ASSERT_FALSE(radio.IsBluetoothEnabled());
    radio.StopScan();
    EXPECT_TRUE(radio.IsBluetoothEnabled());
    EXPECT_FALSE(radio.IsScanning());
    // Long enough for all the remaining steps to have come due, so silence here shows that
    // StopScan cancelled them rather than that they were still waiting.
    now += 5;
    radio.DeliverMessages();
    EXPECT_EQ(face.heard, (std::vector<std::string>{"StoppingScan", "DisablingBluetooth"}));

    // A first search with Bluetooth off fails at once.
    face.heard.clear();
    radio.EnableBluetooth(false);
    face.Scan(radio, true);
    radio.DeliverMessages();
    EXPECT_EQ(face.heard, std::vector<std::string>{"ScanFailed"});
    EXPECT_FALSE(radio.IsScanning());
}

TEST(RadioCore, AConnectionReportsInOrderAndEndsWithTheRightHandler) {
    double now = 0;
    ListTransport radio(now);
    Face face;
    face.Connect(radio, kA);
    EXPECT_EQ(radio.actions, std::vector<std::string>{"open " + kA});
    radio.input = {{ListTransport::Event::Up, kA, "", {}}, {ListTransport::Event::Service, kA, std::string(kServiceUUID), {}}};
    radio.DeliverMessages();
    face.Subscribe(radio, kA);
    radio.input = {{ListTransport::Event::Value, kA, std::string(kReadCharacteristicUUID), {1, 2}},
                   {ListTransport::Event::Value, kA, std::string(kWriteCharacteristicUUID), {3}}};  // not subscribed
    radio.DeliverMessages();
    EXPECT_EQ(face.values, std::vector<Bytes>{(Bytes{1, 2})});
    const std::uint8_t reply[] = {9};
    radio.WriteCharacteristicWithoutResponse(kA, kServiceUUID, kWriteCharacteristicUUID, reply);
    EXPECT_EQ(radio.sent, std::vector<Bytes>{Bytes{9}});

    // The face hangs up: the link down first, then the request's own handler, never inside the call.
    radio.DisconnectPeripheral(kA, [&](std::string_view) { face.heard.push_back("done"); });
    // Still just "connected" and "service": neither the disconnect report nor the request's
    // handler may run before the next delivery.
    EXPECT_EQ(face.heard.size(), 2u);
    radio.DeliverMessages();
    EXPECT_EQ(face.heard, (std::vector<std::string>{"connected " + kA, "service " + std::string(kServiceUUID),
                                                    "disconnected " + kA, "done"}));

    // A link up at once is reported after the call, even when a handler asks for it mid-delivery.
    face.heard.clear();
    radio.upAtOnce = true;
    radio.Initialize(true, false, [&] {
        face.heard.push_back("asking");
        face.Connect(radio, kB);
        face.heard.push_back("asked");
    }, {});
    radio.DeliverMessages();
    // The second delivery leaves room for a link report that was queued while the first was
    // running.
    radio.DeliverMessages();
    EXPECT_EQ(face.heard, (std::vector<std::string>{"asking", "asked", "connected " + kB}));
    radio.upAtOnce = false;

    // Lost before it was up: a failure; refused at once: a failure too; each said once.
    face.heard.clear();
    face.Connect(radio, kA);
    radio.input = {{ListTransport::Event::Lost, kA, "no answer", {}}};
    radio.DeliverMessages();
    radio.refuseLink = true;
    face.Connect(radio, kA);
    // Extra deliveries give a repeated failure the chance to show itself; the list below allows
    // one for each attempt.
    for (int i = 0; i < 3; ++i) radio.DeliverMessages();
    EXPECT_EQ(face.heard, (std::vector<std::string>{"failed", "failed"}));
}

TEST(RadioCore, AFloodIsHandedOverInOrderABudgetAFrameAndPauseHoldsItAll) {
    double now = 0;
    ListTransport radio(now, 10);
    Face face;
    face.Connect(radio, kA);
    radio.input = {{ListTransport::Event::Up, kA, "", {}}};
    radio.DeliverMessages();
    face.Subscribe(radio, kA);
    // The subscription was made with kReadCharacteristicUUID, so the values arrive only if the
    // core matches "fa01" to it.
    for (std::uint8_t i = 0; i < 95; ++i) radio.input.push_back({ListTransport::Event::Value, kA, "fa01", {i}});

    radio.PauseMessages(true);
    radio.DeliverMessages();
    EXPECT_TRUE(face.values.empty());
    EXPECT_EQ(radio.held, 1);
    radio.PauseMessages(false);

    int deliveries = 0;
    // The limit of 100 ends the loop if the core stops taking input, and the count below then
    // fails instead of the test hanging.
    while (!radio.input.empty() && deliveries < 100) {
        radio.DeliverMessages();
        EXPECT_LE(radio.lastDeliveryCalls(), 10u);
        ++deliveries;
    }
    // 95 events at 10 a delivery: nine full deliveries and a tenth with the last five.
    EXPECT_EQ(deliveries, 10);
    ASSERT_EQ(face.values.size(), 95u);
    for (std::uint8_t i = 0; i < 95; ++i) EXPECT_EQ(face.values[i], Bytes{i});
}

TEST(RadioCore, WritesThatCannotGoAreCountedAndLoggedOnlyNowAndThen) {
    double now = 0;
    ListTransport radio(now);
    testsupport::LogCapture log;
    const std::uint8_t data[] = {1};
    for (int i = 0; i < 1500; ++i) radio.WriteCharacteristicWithoutResponse(kA, kServiceUUID, kWriteCharacteristicUUID, data);
    EXPECT_EQ(radio.droppedWrites(), 1500u);
    // now stays at 0 for all 1500 writes, so the second warning comes from the number of drops and
    // not from time passing.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 2u);
    EXPECT_TRUE(log.Contains("List radio: write to '" + kA + "' dropped: not connected"));
    EXPECT_TRUE(radio.sent.empty());
}

}  // namespace
