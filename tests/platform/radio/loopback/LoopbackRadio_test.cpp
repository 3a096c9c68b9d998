/*
 * Drives a LoopbackRadio against TestDongles that share a temporary directory with it, and checks
 * what its handlers were told. A test builds a Bench, asks the radio to scan, connect or
 * subscribe, then calls Run, which pumps the dongles and lets the radio deliver; the handlers
 * append to events and values, which the test compares. The radio reads its time from the Bench,
 * so intervals and time-outs are stepped by changing now instead of being waited for. Handler
 * results are looked for after a Run, not straight after the request. A subscription follows a
 * finished connection in these tests.
 */
#include "platform/radio/loopback/LoopbackRadio.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TestDongle.h"
#include "engine/DongleProtocol.h"
#include "support/LogCapture.h"

namespace {

using namespace loopbacktest;
using engine::dongle::kReadCharacteristicUUID;
using engine::dongle::kServiceUUID;
using engine::dongle::kWriteCharacteristicUUID;

// A radio on a stepped clock over a fresh directory, and what its handlers were told.
struct Bench {
    // Declared ahead of the radio, whose options read dir.path: members are built in this order
    // and destroyed in reverse, so the directory object is there for the radio's whole life.
    TempDir dir;
    double now = 0;
    // The clock captures this and reads now at each call. A Bench therefore has to stay where it
    // was built; a copied or moved one would leave its radio reading the old object's time.
    LoopbackRadio radio{LoopbackRadio::Options{.directory = dir.path, .clock = [this] { return now; }}};
    // One line for each callback, in the order they came: a keyword, then its data, as in
    // "connected ADDRESS". Tests compare the whole list or count by prefix.
    std::vector<std::string> events;
    // Filled by the default handler in Subscribe; it stays empty when a test passes its own.
    std::vector<std::vector<std::uint8_t>> values;

    // Dongles go first in a round, so what they send can be delivered in the same round. An
    // exchange that goes back and forth needs several rounds, hence the default of six. The clock
    // does not move here; a test that needs time to pass changes now itself.
    void Run(std::vector<TestDongle*> dongles, int rounds = 6) {
        for (int i = 0; i < rounds; ++i) {
            for (auto* d : dongles) d->Pump();
            radio.DeliverMessages();
        }
    }
    // Ties each of the five outcomes to a line in events. Service and characteristic lines leave
    // out the address, so they cannot tell two dongles apart.
    void Connect(const std::string& address) {
        radio.ConnectToPeripheral(
            address, [this](std::string_view a) { events.push_back("connected " + std::string(a)); },
            [this](std::string_view, std::string_view s) { events.push_back("service " + std::string(s)); },
            [this](std::string_view, std::string_view, std::string_view c) { events.push_back("characteristic " + std::string(c)); },
            [this](std::string_view a) { events.push_back("disconnected " + std::string(a)); },
            [this] { events.push_back("failed"); });
    }
    // Without a handler of the test's own, the bytes are copied into values. The copy is needed
    // because a span does not own what it points to, and the tests look at it after the delivery
    // has ended.
    void Subscribe(const std::string& address, LoopbackRadio::ValueHandler onValue = {}) {
        if (!onValue) {
            onValue = [this](std::string_view, std::string_view, std::span<const std::uint8_t> d) {
                values.emplace_back(d.begin(), d.end());
            };
        }
        radio.SubscribeCharacteristicWithDeviceAddress(
            address, kServiceUUID, kReadCharacteristicUUID,
            [this](std::string_view, std::string_view state) { events.push_back("state " + std::string(state)); },
            std::move(onValue));
    }
    // With first true the dongles are looked for at once; with false the radio first goes through
    // its restart statuses, which takes stepped time.
    void Scan(bool first) {
        radio.ScanForPeripheralsWithServices(
            {}, [this](std::string_view a, std::string_view n) { events.push_back("found " + std::string(n) + " " + std::string(a)); },
            [this](std::string_view, std::string_view n, int rssi, std::span<const std::uint8_t>) {
                events.push_back("rssi " + std::string(n) + " " + std::to_string(rssi));
            },
            [this](std::string_view s) { events.push_back("status " + std::string(s)); }, false, 255, first);
    }
    // rfind with position 0 can match at the start alone, so this is a starts-with test.
    // Count("connected") therefore leaves out "disconnected ADDRESS", although that contains the
    // word. The total runs from the start of the test unless events is cleared.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
        return n;
    }
};

// Six rounds at an unmoved clock must give one report for each dongle, not six: looks are paced by
// the clock, not by the number of deliveries.
TEST(LoopbackRadio, ScanningListsEveryDongleInTheDirectoryWithItsSignal) {
    Bench b;
    TestDongle one(b.dir.path, "ZeltoDongleONE"), two(b.dir.path, "ZeltoDongleTWO");
    ASSERT_TRUE(one.listening() && two.listening());
    b.Scan(true);
    b.Run({&one, &two});
    EXPECT_EQ(b.Count("found ZeltoDongleONE " + one.address), 1);
    EXPECT_EQ(b.Count("found ZeltoDongleTWO " + two.address), 1);
    EXPECT_EQ(b.Count("rssi ZeltoDongleONE -55"), 1);

    // Every look reports again, with the signal the dongle gives now.
    one.rssi = -70;
    // A second is enough for one more look. The counts add up, so 2 below means exactly one new
    // report.
    b.now += 1.0;
    b.Run({&one, &two});
    EXPECT_EQ(b.Count("found ZeltoDongleONE"), 2);
    EXPECT_EQ(b.Count("rssi ZeltoDongleONE -70"), 1);

    b.radio.StopScan();
    // Without the stop, this second would bring a third report, as the one before brought the
    // second.
    b.now += 1.0;
    b.Run({&one, &two});
    EXPECT_EQ(b.Count("found ZeltoDongleONE"), 2);
    EXPECT_FALSE(b.radio.IsScanning());
}

TEST(LoopbackRadio, ConnectingReportsTheServicesThenSubscribingDeliversNotificationsAndWritesArrive) {
    Bench b;
    TestDongle d(b.dir.path, "ZeltoDongleABC");
    // Set before connecting, so that it is part of what the dongle reports. It is expected ahead
    // of the dongle's own service and with no characteristics.
    d.extraServices = {"00001800-0000-1000-8000-00805f9b34fb"};
    b.Connect(d.address);
    b.Run({&d});
    const std::vector<std::string> expected{
        "connected " + d.address,
        "service 00001800-0000-1000-8000-00805f9b34fb",
        "service " + std::string(kServiceUUID),
        "characteristic " + std::string(kReadCharacteristicUUID),
        "characteristic " + std::string(kWriteCharacteristicUUID),
    };
    // Comparing the whole list fixes the order as well as the content: link, then services, then
    // characteristics, with nothing in between or after.
    EXPECT_EQ(b.events, expected);

    b.Subscribe(d.address);
    b.Run({&d});
    // Both ends are checked: the dongle has recorded the characteristic asked for, and the radio
    // has reported the state to the subscriber.
    ASSERT_EQ(d.subscribed, std::vector<std::string>{std::string(kReadCharacteristicUUID)});
    EXPECT_EQ(b.events.back(), "state Notifications on");

    d.Notify({0x05, 0x01, 0x02, 0x07, 0xFF});
    d.Notify({0x05, 0x01, 0x02, 0x07, 0xEE}, kWriteCharacteristicUUID);  // not subscribed: not passed on
    b.Run({&d});
    ASSERT_EQ(b.values.size(), 1u);
    EXPECT_EQ(b.values[0], (std::vector<std::uint8_t>{0x05, 0x01, 0x02, 0x07, 0xFF}));

    const std::uint8_t reply[] = {0x05, 0x02, 0x07, 0x05, 0x01, 0x41};
    b.radio.WriteCharacteristicWithoutResponse(d.address, kServiceUUID, kWriteCharacteristicUUID, reply);
    b.radio.WriteCharacteristicWithoutResponse("", kServiceUUID, kWriteCharacteristicUUID, reply);  // dropped
    b.Run({&d});
    ASSERT_EQ(d.writes.size(), 1u);
    EXPECT_EQ(d.writes[0], std::vector<std::uint8_t>(std::begin(reply), std::end(reply)));
}

// Losing an established link must come through the disconnected handler; the failed handler is for
// connections that were never made.
TEST(LoopbackRadio, ADongleThatGoesAwayIsADisconnectionAndAReconnectWorks) {
    Bench b;
    TestDongle d(b.dir.path, "ZeltoDongleABC");
    b.Connect(d.address);
    b.Run({&d});
    d.CloseSession();
    b.Run({&d});
    EXPECT_EQ(b.Count("disconnected " + d.address), 1);
    EXPECT_EQ(b.Count("failed"), 0);

    // Count covers the whole list, so without this the first connection would be counted too and
    // the result would be 2.
    b.events.clear();
    b.Connect(d.address);
    b.Run({&d});
    EXPECT_EQ(b.Count("connected " + d.address), 1);
}

TEST(LoopbackRadio, DisconnectReportsTheLinkDownBeforeTheRequestsOwnHandler) {
    Bench b;
    TestDongle d(b.dir.path, "ZeltoDongleABC");
    b.Connect(d.address);
    b.Run({&d});
    b.events.clear();
    // Two handlers are involved: the one given to Connect, which writes "disconnected", and this
    // one, which writes "done".
    b.radio.DisconnectPeripheral(d.address, [&](std::string_view a) { b.events.push_back("done " + std::string(a)); });
    EXPECT_TRUE(b.events.empty());  // never inside the call
    b.Run({&d});
    EXPECT_EQ(b.events, (std::vector<std::string>{"disconnected " + d.address, "done " + d.address}));
    // The dongle must see the session end as well, not just the radio's own handlers.
    EXPECT_EQ(d.sessionsEnded, 1);

    // Not connected: only the request's handler.
    b.events.clear();
    b.radio.DisconnectPeripheral(d.address, [&](std::string_view a) { b.events.push_back("done " + std::string(a)); });
    b.Run({&d});
    EXPECT_EQ(b.events, (std::vector<std::string>{"done " + d.address}));
}

TEST(LoopbackRadio, ConnectingFailsForAMissingDongleABadAddressAndADongleThatNeverAnswers) {
    Bench b;
    TestDongle silent(b.dir.path, "ZeltoDongleQUI");
    // The dongle listens but leaves the connection request unanswered, so this attempt can end by
    // time alone.
    silent.answerConnect = false;
    {
        // The capture lasts just for the Connect call, so the line has to be written inside that
        // call, before any delivery.
        testsupport::LogCapture said;
        b.Connect("C1:02:03:04:05:06");  // nobody serves it
        EXPECT_TRUE(said.Contains("its zelto-dongle-sim is not running: start it again, then Refresh"))
            << ::testing::PrintToString(said.texts());
    }
    b.Connect("../../etc/passwd");   // not an address: never turned into a path
    b.Connect(silent.address);
    // At time 0 the missing dongle and the bad address have failed, while the silent one is still
    // pending: 2 failures, not 3.
    b.Run({&silent});
    EXPECT_EQ(b.Count("failed"), 2);
    // Started after the first two failures, so that the single line expected below is the silent
    // dongle's.
    testsupport::LogCapture log;
    b.now += 5.5;
    b.Run({&silent});
    EXPECT_EQ(b.Count("failed"), 3);
    EXPECT_EQ(b.Count("connected"), 0);
    // Out of reach is no fault: one line at info says so.
    ASSERT_EQ(log.messages().size(), 1u) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(log.messages()[0].type, engine::LogType::Log);
    EXPECT_NE(log.messages()[0].text.find(silent.address + ": the dongle did not answer; no connection"), std::string::npos)
        << log.messages()[0].text;
}

TEST(LoopbackRadio, ASearchThatRestartsBluetoothStepsThroughItsStatusesBeforeItLooks) {
    Bench b;
    TestDongle d(b.dir.path, "ZeltoDongleABC");
    b.Scan(false);
    std::vector<bool> bluetooth;
    for (int step = 0; step < 5; ++step) {
        b.Run({&d}, 2);
        bluetooth.push_back(b.radio.IsBluetoothEnabled());
        if (step < 4) {
            EXPECT_EQ(b.Count("found"), 0) << "step " << step;
        }
        b.now += 0.6;
    }
    std::vector<std::string> statuses;
    for (const auto& e : b.events) {
        // Drops the seven characters of "status ", so "status StoppingScan" becomes
        // "StoppingScan".
        if (e.rfind("status ", 0) == 0) statuses.push_back(e.substr(7));
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"StoppingScan", "DisablingBluetooth", "EnablingBluetooth",
                                                  "StartingDiscovery", "StartingSearch"}));
    EXPECT_EQ(bluetooth, (std::vector<bool>{true, false, true, true, true}));
    EXPECT_EQ(b.Count("found ZeltoDongleABC"), 1);
}

TEST(LoopbackRadio, StoppingARestartHalfWayLeavesBluetoothOn) {
    Bench b;
    b.Scan(false);
    // Lands in the part of the restart where Bluetooth is off; the assertion below makes sure of
    // it, since otherwise the test would prove nothing.
    b.now += 0.7;
    b.Run({});
    ASSERT_FALSE(b.radio.IsBluetoothEnabled());
    b.radio.StopScan();
    // Checked with no Run in between: StopScan itself has to switch Bluetooth back on, because the
    // abandoned restart will not.
    EXPECT_TRUE(b.radio.IsBluetoothEnabled());
    // Time enough for the remaining steps, had they still been pending; the missing status shows
    // that they were dropped.
    b.now += 5;
    b.Run({});
    EXPECT_EQ(b.Count("status EnablingBluetooth"), 0);
}

// An initialisation with Bluetooth off must end in the error handler and leave the ready one
// uncalled; once it is on, the same request succeeds.
TEST(LoopbackRadio, BluetoothOffFailsInitialisationAndEachSwitchIsOneLine) {
    Bench b;
    b.radio.EnableBluetooth(false);
    std::string error;
    bool ready = false;
    b.radio.Initialize(true, false, [&] { ready = true; }, [&](std::string_view e) { error = e; });
    b.Run({});
    EXPECT_FALSE(ready);
    EXPECT_EQ(error, "Bluetooth LE Not Enabled");
    // Started after the first switch-off, whose line would otherwise be counted. Of the three
    // switches below, the second changes nothing, which leaves two lines.
    testsupport::LogCapture log;
    b.radio.EnableBluetooth(true);
    b.radio.EnableBluetooth(true);
    b.radio.Initialize(true, false, [&] { ready = true; }, [&](std::string_view e) { error = e; });
    b.Run({});
    EXPECT_TRUE(ready);
    b.radio.EnableBluetooth(false);
    // Switched on, then off: a line each at info, as a robot owner follows them; no change, none.
    ASSERT_EQ(log.messages().size(), 2u) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(log.messages()[0].type, engine::LogType::Log);
    EXPECT_NE(log.messages()[0].text.find("Bluetooth is on"), std::string::npos) << log.messages()[0].text;
    EXPECT_NE(log.messages()[1].text.find("Bluetooth is off"), std::string::npos) << log.messages()[1].text;
}

TEST(LoopbackRadio, PausedMessagesWaitUntilReleased) {
    Bench b;
    TestDongle d(b.dir.path, "ZeltoDongleABC");
    b.Connect(d.address);
    // Paused after the request but before any delivery, so the whole connection happens under the
    // pause. The count after release shows that messages were held, not lost.
    b.radio.PauseMessages(true);
    b.Run({&d});
    EXPECT_TRUE(b.events.empty());
    b.radio.PauseMessages(false);
    b.Run({&d});
    EXPECT_EQ(b.Count("connected"), 1);
}

// Bad input from a dongle closes its link with an error line; the radio goes on and the next
// connection works.
TEST(LoopbackRadio, BadFramesDropTheLinkWithALogLineAndTheRadioGoesOn) {
    // what names the case in a failure, bytes go to the radio just as they stand, and logged is a
    // piece of the error line they must cause.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* logged;
    };
    // The first four bytes are the frame's length, highest byte first, and the type follows. In
    // the first case the length is 6 and the type is 'G', which is 0x47 as logged; in the second,
    // 7F FF FF FF is 2147483647.
    const std::vector<Case> cases{
        {"garbage", {0x00, 0x00, 0x00, 0x06, 'G', 'A', 'R', 'B', 'A', 'G'}, "unknown frame type 0x47"},
        {"length over the limit", {0x7F, 0xFF, 0xFF, 0xFF, 0x86, 0x00}, "frame length 2147483647"},
        {"length of zero", {0x00, 0x00, 0x00, 0x00}, "frame length 0"},
        {"fields that overrun the frame", {0x00, 0x00, 0x00, 0x03, 0x86, 0x24, 'x'}, "does not hold its fields"},
        {"a value over 512 bytes", {0x00, 0x00, 0x00, 0x05, 0x86, 0x00, 0x02, 0x02, 0x01}, "does not hold its fields"},
        {"a second Connected", {0x00, 0x00, 0x00, 0x01, 0x82}, "unexpected connected frame"},
        {"an advertisement in a session", {0x00, 0x00, 0x00, 0x04, 0x81, 0x00, 0x00, 0x00}, "unexpected advertisement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bench, dongle and log for each case keep the counts below from carrying over from
        // the case before.
        Bench b;
        TestDongle d(b.dir.path, "ZeltoDongleABC");
        // Captures from before the connection, so the single error also shows that connecting and
        // subscribing logged none.
        testsupport::LogCapture log;
        b.Connect(d.address);
        b.Run({&d});
        b.Subscribe(d.address);
        b.Run({&d});
        d.SendRaw(c.bytes);
        d.Notify({0x05, 0x01, 0x01, 0x01, 0xFF});  // after the bad frame: never delivered
        b.Run({&d});
        EXPECT_EQ(b.Count("disconnected"), 1);
        EXPECT_TRUE(b.values.empty());
        EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
        EXPECT_TRUE(log.Contains(c.logged));

        b.events.clear();
        b.Connect(d.address);
        b.Run({&d});
        EXPECT_EQ(b.Count("connected"), 1);
    }
}

// Sockets that accept and never answer, far more than the probes one pass may start, sorted ahead
// of the real dongle: rotation and back-off still find it, and soon.
// Sockets that accept and never answer, in their thousands, hold no dongle back for longer than
// the bound the radio gives: a 32nd of a second for each socket never probed before it, and a look.
TEST(LoopbackRadio, SocketsThatNeverAnswerCannotHideADongle) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Each silent socket holds a descriptor for as long as it listens. The soft limit can go no
    // higher than the hard one, and it applies to the whole process, so it outlasts this test.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &files);
    for (const int count : {300, 2000}) {
        SCOPED_TRACE(count);
        // The 512 leave room for descriptors other than the silent sockets: 300 sockets need a
        // limit of 812, and 2000 need 2512.
        if (files.rlim_cur < static_cast<rlim_t>(count) + 512) GTEST_SKIP() << "too few file descriptors";
        Bench b;
        TestDongle real(b.dir.path, "ZeltoDongleREAL", "FF:FF:FF:FF:FF:FE");
        std::vector<int> silent;
        for (int i = 0; i < count; ++i) {
            char address[32];
            // Splitting i over the last two bytes gives each socket its own address: 299 is 0x12B
            // and becomes 00:00:00:00:01:2B.
            std::snprintf(address, sizeof address, "00:00:00:00:%02X:%02X", i >> 8, i & 0xFF);
            std::string error;
            silent.push_back(ListenAt(SocketPathFor(b.dir.path, address), error));  // never accepted, never answered
            ASSERT_GE(silent.back(), 0) << error;
        }
        b.Scan(true);
        // 300 sockets give 12.375 seconds and 2000 give 65.5; the 3 is the allowance for the look
        // itself.
        const double bound = count / 32.0 + 3;
        double foundAt = -1;
        // Goes on for 10 seconds past the bound, so that a dongle found late fails differently
        // from one never found. One round for each tenth of a second keeps foundAt that fine.
        for (; b.now < bound + 10 && foundAt < 0; b.now += 0.1) {
            b.Run({&real}, 1);
            if (b.Count("found ZeltoDongleREAL") > 0) foundAt = b.now;
        }
        EXPECT_GE(foundAt, 0) << "probed " << real.probes << " times";
        EXPECT_LT(foundAt, bound);

        // Once it has answered, the real dongle is seen at every look; a second one that comes
        // later is one of the few never probed, and found at once.
        const int before = b.Count("found ZeltoDongleREAL");
        for (const double end = b.now + 20; b.now < end; b.now += 0.1) b.Run({&real}, 1);
        // About one look a second over 20 seconds, with two to spare.
        EXPECT_GE(b.Count("found ZeltoDongleREAL") - before, 18);
        TestDongle late(b.dir.path, "ZeltoDongleLATE", "FF:FF:FF:FF:FF:FD");
        const double appeared = b.now;
        while (b.Count("found ZeltoDongleLATE") == 0 && b.now < appeared + 10) {
            b.Run({&real, &late}, 1);
            b.now += 0.1;
        }
        EXPECT_LT(b.now - appeared, 2.5);
        // Gives the descriptors back before the next, larger count opens its own.
        for (int fd : silent) ::close(fd);
    }
}

// Files that are not sockets, however many and named however, are never in a dongle's way.
TEST(LoopbackRadio, OtherFilesInTheDirectoryAreNotLookedAt) {
    Bench b;
    // So many that in any directory order the dongle lies past most of them.
    for (int i = 0; i < 40000; ++i) {
        char name[40];
        // The names have the shape of a dongle's address, so the name alone cannot rule them out.
        // i fills the last three bytes: 39999 is 0x9C3F and gives 00-00-00-00-9C-3F.
        std::snprintf(name, sizeof name, "/00-00-00-%02X-%02X-%02X.sock", i >> 16, (i >> 8) & 0xFF, i & 0xFF);
        std::FILE* f = std::fopen((b.dir.path + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // A few dongles, so that some of them lie past most of the files whatever the order.
    std::vector<std::unique_ptr<TestDongle>> dongles;
    // Plain pointers for Run; dongles owns the objects. Holding them by unique_ptr keeps these
    // pointers good while that vector grows.
    std::vector<TestDongle*> pumped;
    for (int i = 0; i < 8; ++i) {
        char address[32];
        std::snprintf(address, sizeof address, "FF:FF:FF:FF:FF:F%d", i);
        dongles.push_back(std::make_unique<TestDongle>(b.dir.path, "ZeltoDongle" + std::to_string(i), address));
        pumped.push_back(dongles.back().get());
    }
    const auto allFound = [&] {
        for (int i = 0; i < 8; ++i) {
            // The space closes the name, so a longer name with the same beginning would not count.
            if (b.Count("found ZeltoDongle" + std::to_string(i) + " ") == 0) return false;
        }
        return true;
    };
    b.Scan(true);
    // Stops at the round that finds the last dongle, or at 10 seconds. The step is added after
    // that round, so the time checked below includes it.
    for (; b.now < 10 && !allFound(); b.now += 0.1) b.Run(pumped, 1);
    EXPECT_LT(b.now, 1.5);
}

// A stopped dongle leaves its socket open and says nothing: like a radio link's supervision
// time-out, the silence itself ends the link. Keep-alives hold an idle link up.
TEST(LoopbackRadio, ADongleSilentPastTheSupervisionTimeOutIsADisconnection) {
    Bench b;
    TestDongle d(b.dir.path, "ZeltoDongleABC");
    b.Connect(d.address);
    b.Run({&d});
    b.Subscribe(d.address);
    b.Run({&d});
    ASSERT_EQ(b.Count("connected"), 1);

    // Twenty seconds is over three times the silence that ends a link, so without the keep-alives
    // the link would be down well before the end.
    for (int second = 0; second < 20; ++second) {
        b.now += 1.0;
        // Encode writes into a vector passed to it, so the lambda builds the frame on the spot and
        // hands it over as a value.
        d.SendRaw([] {
            std::vector<std::uint8_t> frame;
            Encode(KeepAlive(), frame);
            return frame;
        }());
        b.Run({&d}, 1);
    }
    EXPECT_EQ(b.Count("disconnected"), 0) << "an idle dongle that keeps the link alive stays connected";
    // The subscription's state is still the last event: keep-alives hold the link up without
    // reaching a handler.
    EXPECT_TRUE(b.events.back() == "state Notifications on") << b.events.back();

    testsupport::LogCapture log;
    // Silence counts from the last keep-alive, at 20 seconds. At 25.9 the link must still be up;
    // at 26.1 it is down, which is the 6.1 s in the log.
    b.now += 5.9;
    b.Run({&d}, 1);
    EXPECT_EQ(b.Count("disconnected"), 0);
    b.now += 0.2;
    b.Run({&d}, 1);
    b.Run({&d}, 1);
    EXPECT_EQ(b.Count("disconnected " + d.address), 1);
    EXPECT_TRUE(log.Contains("nothing from the dongle for 6.1 s (supervision time-out)"));
    // The face says "Disconnected from NAME (ADDRESS)": the radio's reason is detail.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0u) << ::testing::PrintToString(log.texts());
}

TEST(LoopbackRadio, HalfAFrameThenSilenceHoldsNothingUp) {
    Bench b;
    TestDongle d(b.dir.path, "ZeltoDongleABC");
    b.Connect(d.address);
    b.Run({&d});
    b.Subscribe(d.address);
    b.Run({&d});
    std::vector<std::uint8_t> frame;
    const std::uint8_t ping[] = {0x05, 0x01, 0x01, 0x01, 0xFF};
    ASSERT_TRUE(Encode(Message::Notify(kReadCharacteristicUUID, ping), frame));
    // The cut falls inside the frame, so the radio has to keep the first part until the second
    // arrives.
    const std::size_t half = frame.size() / 2;
    d.SendRaw({frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(half)});
    // The clock stands still for these rounds, so the supervision time-out plays no part: the
    // radio must neither wait for the missing bytes nor give up the link.
    for (int i = 0; i < 100; ++i) b.Run({&d}, 1);  // every delivery returns
    EXPECT_TRUE(b.values.empty());
    EXPECT_EQ(b.Count("disconnected"), 0);

    // The rest of the frame completes it.
    d.SendRaw({frame.begin() + static_cast<std::ptrdiff_t>(half), frame.end()});
    b.Run({&d});
    // One value shows that the halves were joined, not dropped or read as two frames.
    EXPECT_EQ(b.values.size(), 1u);
}

TEST(LoopbackRadio, AFloodOfPingsIsAnsweredInOrderWithoutHoldingUpAnyDelivery) {
    constexpr int kPings = 100000;
    Bench b;
    TestDongle d(b.dir.path, "ZeltoDongleABC");
    b.Connect(d.address);
    b.Run({&d});
    // Answers each ping as the link does: its sender type and id echoed.
    int answered = 0;
    b.Subscribe(d.address, [&](std::string_view a, std::string_view, std::span<const std::uint8_t> data) {
        // A ping of 05 01 02 07 FF gets the answer 05 02 07 05 01 41: bytes 2 and 3 of the ping
        // become bytes 1 and 2 of the reply.
        const std::uint8_t reply[] = {0x05, data[2], data[3], 0x05, 0x01, 0x41};
        // Written from inside a delivery, so the radio has to accept requests while it is calling
        // a handler.
        b.radio.WriteCharacteristicWithoutResponse(a, kServiceUUID, kWriteCharacteristicUUID, reply);
        ++answered;
    });
    b.Run({&d});
    d.StartFlood(kPings);
    std::size_t deliveries = 0, largest = 0;
    // The limit on deliveries ends the loop when answers go missing, so that the size check fails
    // instead of the test hanging.
    while (d.writes.size() < static_cast<std::size_t>(kPings) && deliveries < 100000) {
        d.Pump();
        b.radio.DeliverMessages();
        largest = std::max(largest, b.radio.lastDeliveryCalls());
        ++deliveries;
    }
    // Takes in what the last delivery wrote, so an answer too many would show in the size check.
    d.Pump();
    ASSERT_EQ(d.writes.size(), static_cast<std::size_t>(kPings));
    EXPECT_EQ(answered, kPings);
    // If each ping costs one call, 100000 pings at no more than 1024 a delivery need at least 98
    // deliveries, well over the 50 asked for below.
    EXPECT_LE(largest, 1024u);
    EXPECT_GT(deliveries, 50u);  // spread over many frames, not swallowed in one
    for (int i = 0; i < kPings; ++i) {
        const auto& w = d.writes[static_cast<std::size_t>(i)];
        // Bytes 1 and 2 carry the ping's number, high byte first, and wrap after 65535: number
        // 70000 is 0x11170 and is expected as 11 70. Checking them by position proves the order.
        ASSERT_EQ(w[1], static_cast<std::uint8_t>(i >> 8)) << "answer " << i;
        ASSERT_EQ(w[2], static_cast<std::uint8_t>(i)) << "answer " << i;
    }
    EXPECT_EQ(b.Count("disconnected"), 0);
}

TEST(LoopbackRadio, AHandlerThatDisconnectsStopsTheRestOfItsDongleFrames) {
    Bench b;
    TestDongle d(b.dir.path, "ZeltoDongleABC");
    b.Connect(d.address);
    b.Run({&d});
    int seen = 0;
    b.Subscribe(d.address, [&](std::string_view a, std::string_view, std::span<const std::uint8_t>) {
        ++seen;
        // Called from within the value handler, on the very link being delivered, and with no
        // handler for the request itself.
        b.radio.DisconnectPeripheral(a, {});
    });
    b.Run({&d});
    // Both are sent before the next delivery, so the second follows directly behind the one whose
    // handler disconnects.
    d.Notify({0x05, 0x01, 0x01, 0x01, 0xFF});
    d.Notify({0x05, 0x01, 0x01, 0x01, 0xFF});
    b.Run({&d});
    EXPECT_EQ(seen, 1);
    // The handler given to Connect still hears of the end, and just once, even though the request
    // had none of its own.
    EXPECT_EQ(b.Count("disconnected"), 1);
}

}  // namespace
