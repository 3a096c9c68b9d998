// The virtual dongle and the face's loopback radio, in one thread on one stepped clock.

#include "DongleServer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

#include "engine/DongleProtocol.h"
#include "platform/radio/loopback/LoopbackRadio.h"
#include "platform/radio/loopback/TestDongle.h"
#include "support/LogCapture.h"

namespace {

using dongle_sim::DongleConfig;
using dongle_sim::DongleServer;
using dongle_sim::Misbehaviour;
using engine::dongle::kReadCharacteristicUUID;
using engine::dongle::kServiceUUID;
using engine::dongle::kWriteCharacteristicUUID;
using platform::radio::loopback::LoopbackRadio;

// A ping goes out as 05 01 01 01 FF, and the reply that Subscribe builds from it is 05 01 01 05 01
// 41, which both expect lines want. Another replyRadioId changes the fifth byte and makes both
// fail.
constexpr std::string_view kPings =
    "at 0.5 ping\n"
    "expect 05 01 01 05 01 41\n"
    "at 1 ping\n"
    "expect 05 01 01 05 01 41\n";

// The sim, a radio and a face that answers pings the way the link does.
struct Stage {
    // A scenario that does not parse throws here, before anything listens. The server reads the
    // time through the lambda, so it sees a change to now at its next step.
    explicit Stage(DongleConfig config, std::string_view scenario = kPings)
        : server(std::move(config), platform::radio::ParseScenario(scenario).value.value(), transcript,
                 [this] { return now; }) {
        std::string error;
        listening = server.Listen(dir.path, error);
        EXPECT_TRUE(listening) << error;
    }

    static DongleConfig Named(std::string name) {
        DongleConfig c;
        c.name = std::move(name);
        return c;
    }

    void Run(int rounds = 4) {
        for (int i = 0; i < rounds; ++i) {
            server.Step();
            radio.DeliverMessages();
        }
    }
    void Advance(double seconds, double step = 0.1) {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            now += step;
            Run(2);
        }
    }
    void ConnectAndSubscribe() {
        radio.ConnectToPeripheral(
            server.config().address, [this](std::string_view) { events.push_back("connected"); },
            [this](std::string_view, std::string_view s) { events.push_back("service " + std::string(s)); },
            [this](std::string_view a, std::string_view, std::string_view c) {
                events.push_back("characteristic " + std::string(c));
                if (engine::dongle::SameUUID(c, kReadCharacteristicUUID)) Subscribe(std::string(a));
            },
            [this](std::string_view) { events.push_back("disconnected"); }, [this] { events.push_back("failed"); });
        Run();
    }
    void Subscribe(const std::string& address) {
        radio.SubscribeCharacteristicWithDeviceAddress(
            address, kServiceUUID, kReadCharacteristicUUID, {},
            [this, address](std::string_view, std::string_view, std::span<const std::uint8_t> d) {
                ++notifications;
                if (d.size() >= 5 && d[4] == 0xFF) {
                    const std::uint8_t reply[] = {0x05, d[2], d[3], 0x05, replyRadioId, 0x41};
                    radio.WriteCharacteristicWithoutResponse(address, kServiceUUID, kWriteCharacteristicUUID, reply);
                }
            });
    }
    int Count(const std::string& e) const {
        int n = 0;
        for (const auto& x : events) n += x == e;
        return n;
    }

    // The order of these members matters. The server is built from the transcript and the clock
    // and then listens in dir, and the radio is given the same directory. Destruction runs in
    // reverse, so radio and server are gone before the stream, the clock and the directory they
    // use.
    loopbacktest::TempDir dir;
    double now = 0;
    std::ostringstream transcript;
    DongleServer server;
    bool listening = false;
    LoopbackRadio radio{LoopbackRadio::Options{.directory = dir.path, .clock = [this] { return now; }}};
    std::vector<std::string> events;
    int notifications = 0;
    std::uint8_t replyRadioId = 0x01;
};

TEST(DongleServer, TheFacesSearchFindsItByNameWithAStableAddressAndAWobblingSignal) {
    DongleConfig config = Stage::Named("ZeltoDongleABC");
    config.rssi = -60;
    Stage s(config);
    std::vector<int> signals;
    s.radio.ScanForPeripheralsWithServices(
        {}, [&](std::string_view a, std::string_view n) { s.events.push_back(std::string(n) + " " + std::string(a)); },
        [&](std::string_view, std::string_view, int rssi, std::span<const std::uint8_t>) { signals.push_back(rssi); }, {},
        false, 255, true);
    s.Advance(5.0, 0.5);
    ASSERT_GE(s.events.size(), 4u);
    // No address was configured, so the server has to make one from the name, and the test works
    // out the same one on its own.
    EXPECT_EQ(s.events[0], "ZeltoDongleABC " + platform::radio::loopback::AddressForName("ZeltoDongleABC"));
    for (int rssi : signals) {
        // The bounds allow four either side of the configured -60.
        EXPECT_GE(rssi, -64);
        EXPECT_LE(rssi, -56);
    }
}

TEST(DongleServer, ASessionRunsTheScenarioAndChecksEveryAnswer) {
    DongleConfig config = Stage::Named("ZeltoDongleABC");
    config.extraServices = {{"180f", {"2a19"}}};
    Stage s(config);
    s.ConnectAndSubscribe();
    const std::vector<std::string> opening{"connected", "service 180f", "characteristic 2a19",
                                           "service " + std::string(kServiceUUID),
                                           "characteristic " + std::string(kReadCharacteristicUUID),
                                           "characteristic " + std::string(kWriteCharacteristicUUID)};
    EXPECT_EQ(s.events, opening);
    s.Advance(0.4);
    EXPECT_EQ(s.notifications, 0);  // nothing before its time
    s.Advance(1.0);
    EXPECT_EQ(s.notifications, 2);
    EXPECT_EQ(s.server.passed(), 2);
    EXPECT_TRUE(s.server.failures().empty());
    EXPECT_NE(s.transcript.str().find("-> notify 05 01 01 01 FF   line 1: at 0.5 ping"), std::string::npos)
        << s.transcript.str();
    EXPECT_NE(s.transcript.str().find("<- write  05 01 01 05 01 41   ok, line 2"), std::string::npos);
}

TEST(DongleServer, AWrongAnswerIsAFailureWithItsLine) {
    Stage s(Stage::Named("ZeltoDongleABC"));
    s.replyRadioId = 0x07;
    s.ConnectAndSubscribe();
    s.Advance(1.5);
    ASSERT_EQ(s.server.failures().size(), 2u);
    EXPECT_EQ(s.server.failures()[0], "line 2: expected 05 01 01 05 01 41, the face wrote 05 01 01 05 07 41");
}

TEST(DongleServer, AFaceThatAnswersWrongForeverIsCountedInFullButKeptInBrief) {
    DongleConfig config = Stage::Named("ZeltoDongleABC");
    config.quiet = true;
    // The scenario starts over every 0.1 seconds, which is also one step of Advance, so about 600
    // rounds fit into the sixty seconds and their wrong answers far exceed what the record keeps.
    Stage s(config, "at 0 ping\nexpect 05 01 01 05 01 41\nat 0.1 repeat\n");
    s.replyRadioId = 0x07;
    s.ConnectAndSubscribe();
    s.Advance(60.0);
    const std::size_t count = s.server.failureCount();
    EXPECT_GT(count, 3 * platform::radio::FailureRecord::kKept);
    EXPECT_EQ(s.server.failures().size(), platform::radio::FailureRecord::kKept);
    EXPECT_EQ(s.server.failures().back(), "line 2: expected 05 01 01 05 01 41, the face wrote 05 01 01 05 07 41");
    s.server.PrintSummary();
    // The summary has to give the full count, not the number of failures kept.
    EXPECT_NE(s.transcript.str().find(std::to_string(count) + " failed"), std::string::npos);
}

TEST(DongleServer, OneSessionAtATimeAndEachNewSessionStartsTheScenarioOver) {
    Stage s(Stage::Named("ZeltoDongleABC"));
    s.ConnectAndSubscribe();
    // The second radio shares the directory and the clock, so it finds the same server while the
    // first session is still open.
    LoopbackRadio other{LoopbackRadio::Options{.directory = s.dir.path, .clock = [&] { return s.now; }}};
    bool otherFailed = false;
    other.ConnectToPeripheral(s.server.config().address, {}, {}, {}, {}, [&] { otherFailed = true; });
    // Stage::Run serves only its own radio, so the second one is pumped by hand after each round
    // to receive its refusal.
    for (int i = 0; i < 4; ++i) {
        s.Run(1);
        other.DeliverMessages();
    }
    EXPECT_TRUE(otherFailed);
    EXPECT_EQ(s.server.sessionsStarted(), 1);

    s.Advance(1.5);
    s.radio.DisconnectPeripheral(s.server.config().address, {});
    s.Run();
    EXPECT_EQ(s.server.sessionsEnded(), 1);
    s.ConnectAndSubscribe();
    s.Advance(1.5);
    EXPECT_EQ(s.server.sessionsStarted(), 2);
    // passed() adds up over sessions: two answers from the first and two from the second, which
    // shows that the scenario ran again from its start.
    EXPECT_EQ(s.server.passed(), 4);
}

// What the dongle does on purpose, and what the face's radio makes of it.
TEST(DongleServer, MisbehaviourEndsOrWedgesTheLinkWithoutStoppingTheRadio) {
    struct Case {
        Misbehaviour::Kind kind;
        bool faceLosesTheLink;
        bool errorLogged;
    };
    // A half frame leaves the link standing for the two seconds run here, without an error; the
    // next test waits long enough to see it lost.
    const std::vector<Case> cases{
        {Misbehaviour::Kind::Drop, true, false},
        {Misbehaviour::Kind::Garbage, true, true},
        {Misbehaviour::Kind::Oversize, true, true},
        {Misbehaviour::Kind::HalfFrame, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(dongle_sim::KindName(c.kind)));
        DongleConfig config = Stage::Named("ZeltoDongleABC");
        // 0.7 lies between the pings at 0.5 and 1, so the first gets through and the second shows
        // whether anything follows the misbehaviour.
        config.misbehaviours = {Misbehaviour{c.kind, 0.7, 0}};
        Stage s(config);
        testsupport::LogCapture log;
        s.ConnectAndSubscribe();
        s.Advance(2.0);
        EXPECT_EQ(s.Count("disconnected"), c.faceLosesTheLink ? 1 : 0);
        EXPECT_EQ(log.Count(engine::LogType::Error) > 0, c.errorLogged);
        EXPECT_EQ(s.notifications, 1);  // the ping at 0.5; nothing after the misbehaviour
        EXPECT_EQ(s.server.sessionOpen(), !c.faceLosesTheLink);
    }
}

// An idle session stays up on keep-alives alone; a dongle that goes silent in the middle (here
// wedged inside a frame, as a stopped process is) is noticed by the face's supervision time-out.
TEST(DongleServer, KeepAlivesHoldAnIdleSessionAndASilentDongleIsLostAfterTheSupervisionTimeOut) {
    Stage idle(Stage::Named("ZeltoDongleABC"));
    idle.ConnectAndSubscribe();
    // The scenario is over after one second, so the remaining 29 pass without a ping.
    idle.Advance(30.0, 0.25);
    EXPECT_EQ(idle.Count("disconnected"), 0);
    EXPECT_TRUE(idle.server.sessionOpen());

    DongleConfig config = Stage::Named("ZeltoDongleABC");
    config.misbehaviours = {Misbehaviour{Misbehaviour::Kind::HalfFrame, 0.7, 0}};
    Stage wedged(config);
    testsupport::LogCapture log;
    wedged.ConnectAndSubscribe();
    // On a clock of quarter seconds the half frame falls at 0.75. The link still stands at 6.5 and
    // is gone by 7.5, so the loss comes between 5.75 and 6.75 seconds after it. A changed time-out
    // needs these two waits changed as well.
    wedged.Advance(6.5, 0.25);
    EXPECT_EQ(wedged.Count("disconnected"), 0);
    wedged.Advance(1.0, 0.25);
    EXPECT_EQ(wedged.Count("disconnected"), 1);
    EXPECT_TRUE(log.Contains("supervision time-out"));
}

// Connections that do nothing, or stop inside a frame, take slots: they must never lock a probe out.
TEST(DongleServer, IdleAndHalfFrameConnectionsCannotLockProbesOut) {
    Stage s(Stage::Named("ZeltoDongleABC"));
    std::vector<int> hostile;
    std::string error;
    const std::uint8_t halfFrame[] = {0x00, 0x00, 0x00, 0x10, 0x01};
    for (int i = 0; i < 40 + 32; ++i) {
        const int fd = platform::radio::loopback::ConnectTo(s.server.socketPath(), error);
        ASSERT_GE(fd, 0) << error;
        hostile.push_back(fd);
        s.server.Step();
        // The last ones may be turned away while all the others are having their chance.
        if (i >= 40) ::send(fd, halfFrame, sizeof halfFrame, MSG_NOSIGNAL);
    }
    s.Run();

    s.radio.ScanForPeripheralsWithServices(
        {}, [&](std::string_view, std::string_view n) { s.events.push_back("found " + std::string(n)); }, {}, {}, false,
        255, true);
    // A probe turned away while every other connection has its chance is tried again after the
    // radio's back-off, and gets in then.
    s.Advance(3.0);
    EXPECT_GE(s.Count("found ZeltoDongleABC"), 1);

    // And none of them is kept past its time-out.
    s.Advance(std::max(DongleServer::kIdleTimeout, DongleServer::kHalfFrameTimeout) + 1.0);
    int closed = 0;
    for (int fd : hostile) {
        char byte;
        closed += ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
        ::close(fd);
    }
    EXPECT_EQ(closed, static_cast<int>(hostile.size()));
}

// A crowd of clients that reconnect as soon as they are closed cannot push out a face that has
// connected and not yet said what it came for.
TEST(DongleServer, AFacesNewConnectionIsNotEvictedBeforeItHasSpoken) {
    Stage s(Stage::Named("ZeltoDongleABC"));
    std::string error;
    std::vector<int> crowd;
    for (int i = 0; i < 100; ++i) {
        crowd.push_back(platform::radio::loopback::ConnectTo(s.server.socketPath(), error));
        s.server.Step();
    }
    const auto reconnect = [&] {
        for (int& fd : crowd) {
            char byte;
            if (fd >= 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) != 0) continue;
            if (fd >= 0) ::close(fd);
            fd = platform::radio::loopback::ConnectTo(s.server.socketPath(), error);
        }
    };
    s.now += DongleServer::kChance;  // the crowd has had its chance
    // The face connects; its Connect goes out in its next frame, after the crowd came back.
    s.radio.ConnectToPeripheral(
        s.server.config().address, [&](std::string_view) { s.events.push_back("connected"); }, {}, {},
        [&](std::string_view) { s.events.push_back("disconnected"); }, [&] { s.events.push_back("failed"); });
    for (int i = 0; i < 5; ++i) {
        s.server.Step();
        reconnect();
    }
    for (int i = 0; i < 10; ++i) {
        s.Run(1);
        reconnect();
    }
    EXPECT_EQ(s.Count("connected"), 1);
    EXPECT_EQ(s.Count("failed") + s.Count("disconnected"), 0);
    EXPECT_TRUE(s.server.sessionOpen());
    for (int fd : crowd) ::close(fd);
}

TEST(DongleServer, AFloodIsAnsweredInFullAndInOrderThenTheScenarioGoesOn) {
    DongleConfig config = Stage::Named("ZeltoDongleABC");
    // The flood starts at 0.2, before the first ping at 0.5, so both pings have to wait their turn
    // behind it.
    config.misbehaviours = {Misbehaviour{Misbehaviour::Kind::Flood, 0.2, 100000}};
    Stage s(config);
    s.ConnectAndSubscribe();
    s.Advance(0.3);
    // The clock is held at 0.3 while the flood drains, so no ping comes due in the middle of it.
    // The cap of 20000 rounds ends the loop if the flood never finishes.
    for (int i = 0; i < 20000 && s.server.flooded() == 0; ++i) s.Run(1);
    EXPECT_EQ(s.server.flooded(), 1);
    s.Advance(1.5);
    // The flood's 100000 notifications plus the two pings: one lost or doubled would show.
    EXPECT_EQ(s.notifications, 100000 + 2);
    EXPECT_TRUE(s.server.failures().empty());
    EXPECT_EQ(s.server.passed(), 2);
}

}  // namespace
