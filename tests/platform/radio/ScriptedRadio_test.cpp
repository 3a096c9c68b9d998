/*
 * Drives the scripted radio directly, with a small rig in place of the link, and checks when it
 * sends notifications and how it judges the writes that come back. The rig owns the clock: a test
 * parses a scenario, may set an answer, subscribes, and then moves time on in fixed steps, each
 * followed by one delivery. Received bytes and their times collect in the rig, while failures,
 * writes and rounds are read from the radio. Expectations still open at the end of a run are
 * settled by Finish.
 */
#include "platform/radio/script/ScriptedRadio.h"

#include <gtest/gtest.h>

#include "engine/DongleProtocol.h"

namespace platform::radio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A text that does not parse fails the test but yields an empty scenario, so the caller goes on
// without reading an empty optional.
Scenario Parse(std::string_view text) {
    auto parsed = ParseScenario(text);
    EXPECT_TRUE(parsed.value) << parsed.error.message;
    return parsed.value.value_or(Scenario{});
}

// A face stand-in: subscribes like the link does and answers each notification with a write
// chosen by the test.
struct Rig {
    // The clock lambda holds this rig's address, so a rig must stay where it was built.
    explicit Rig(std::string_view text) : radio(Parse(text), [this] { return now; }) {}

    void Subscribe() {
        radio.SubscribeCharacteristicWithDeviceAddress(
            radio.scenario().device, engine::dongle::kServiceUUID, engine::dongle::kReadCharacteristicUUID,
            [this](std::string_view, std::string_view state) { states.emplace_back(state); },
            [this](std::string_view address, std::string_view uuid, std::span<const std::uint8_t> data) {
                // Copied, so that tests can compare the bytes after the handler has returned.
                received.emplace_back(data.begin(), data.end());
                receivedAt.push_back(now);
                EXPECT_EQ(address, radio.scenario().device);
                EXPECT_EQ(uuid, engine::dongle::kReadCharacteristicUUID);
                // Runs inside the notification handler, so a reply reaches the radio while it is
                // still delivering. Tests that leave it unset only listen.
                if (answer) answer(data);
            });
    }
    void Write(const Bytes& b) {
        radio.WriteCharacteristicWithoutResponse(radio.scenario().device, engine::dongle::kServiceUUID,
                                                 engine::dongle::kWriteCharacteristicUUID, b);
    }
    // Time moves before each delivery, so nothing is delivered at the current moment. The default
    // step is 1/16 s, which adds up exactly in binary; the small slack keeps rounding with other
    // steps, such as 0.05, from adding a frame. The end may overshoot: from 1.0, RunUntil(1.05)
    // stops at 1.0625.
    void RunUntil(double t, double dt = 0.0625) {
        while (now < t - 1e-9) {
            now += dt;
            radio.DeliverMessages();
        }
    }

    double now = 0;
    ScriptedRadio radio;
    std::function<void(std::span<const std::uint8_t>)> answer;
    std::vector<Bytes> received;
    std::vector<double> receivedAt;
    std::vector<std::string> states;
};

TEST(ScriptedRadio, SendsEachStepAtItsTimeCountedFromTheSubscription) {
    // The third step counts from the second, so it falls due at 0.45 + 0.5 = 0.95 s.
    Rig rig("at 0 ping\nat 0.45 reset\nafter 0.5 sync write 48=255\n");
    rig.RunUntil(1.0);
    EXPECT_TRUE(rig.received.empty()) << "nothing flows before the face subscribes";

    rig.Subscribe();
    rig.RunUntil(1.05);
    ASSERT_EQ(rig.received.size(), 1u);
    EXPECT_EQ(rig.states, std::vector<std::string>{"Notifications on"});
    rig.RunUntil(3.0);
    ASSERT_EQ(rig.received.size(), 3u);
    EXPECT_EQ(rig.received[1], (Bytes{0x05, 0x01, 0x01, 0x01, 0xF6}));
    // The second byte counts the bytes from the code on: one for the reset above, three here for
    // FC, 48 and 255.
    EXPECT_EQ(rig.received[2], (Bytes{0x05, 0x03, 0x01, 0x01, 0xFC, 48, 255}));
    // Frames fall on sixteenths of a second: 0.4375 is too early for 0.45, so 0.5 is the first
    // that serves. Likewise 0.9375 is too early for 0.95, and 1.0 is next.
    EXPECT_NEAR(rig.receivedAt[1] - 1.0, 0.5, 1e-9);   // first delivery at or after 0.45 s
    EXPECT_NEAR(rig.receivedAt[2] - 1.0, 1.0, 1e-9);   // at or after 0.95 s
    EXPECT_TRUE(rig.radio.allStepsSent());
    EXPECT_TRUE(rig.radio.failures().empty());
}

// Each row is one scenario with the face's replies and the exact failures they must give. The rows
// cover a match, the .. wildcard for a byte, a wrong byte, silence, a byte too many, and both
// outcomes of expecting nothing.
TEST(ScriptedRadio, ChecksEveryWriteAgainstTheExpectLinesOfTheStepBeforeIt) {
    struct Case {
        const char* scenario;
        std::vector<Bytes> replies;  // what the face writes for each notification
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {"at 0 ping\nexpect 06 01 01 05 01 41", {{0x06, 0x01, 0x01, 0x05, 0x01, 0x41}}, {}},
        {"at 0 ping\nexpect 06 .. .. 05 01 41", {{0x06, 0x09, 0x09, 0x05, 0x01, 0x41}}, {}},
        {"at 0 ping\nexpect 06 01 01 05 01 41",
         {{0x06, 0x01, 0x01, 0x05, 0x02, 0x41}},
         {"line 2: expected 06 01 01 05 01 41, the face wrote 06 01 01 05 02 41"}},
        {"at 0 ping\nexpect 06 01 01 05 01 41\nat 1 ping", {{}, {}},
         {"line 2: expected 06 01 01 05 01 41, the face wrote nothing"}},
        {"at 0 ping\nexpect 01 00\nat 1 ping", {{0x01, 0x00, 0xFF}, {}},
         {"line 2: expected 01 00, the face wrote 01 00 FF"}},
        {"at 0 sync to 4\nexpect nothing", {{0x03, 0x05, 0x01, 0x00}},
         {"line 2: expected nothing, the face wrote 03 05 01 00"}},
        {"at 0 sync to 4\nexpect nothing\nat 1 ping", {{}, {}}, {}},
        {"at 0 ping\nat 1 ping", {{0x01}, {}}, {}},  // no expect lines: not checked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        Rig rig(c.scenario);
        std::size_t n = 0;
        rig.answer = [&](std::span<const std::uint8_t>) {
            // There must be one entry for each notification, as the index is not checked here; the
            // count after the run catches unused ones. An empty entry means the face stays silent,
            // not that it writes zero bytes.
            const Bytes& reply = c.replies[n++];
            if (!reply.empty()) rig.Write(reply);
        };
        rig.Subscribe();
        rig.RunUntil(2.0);
        rig.radio.Finish();
        EXPECT_EQ(n, c.replies.size());
        EXPECT_EQ(rig.radio.failures(), c.failures);
    }
}

TEST(ScriptedRadio, AWriteBeyondTheExpectedOnesOrToTheWrongPlaceIsAFailure) {
    Rig rig("at 0 ping\nexpect 01 00");
    rig.answer = [&](std::span<const std::uint8_t>) {
        // The first write meets the expect line and the second is surplus. The next two go to the
        // notifying characteristic and to another address, so they fail whatever their bytes.
        rig.Write({0x01, 0x00});
        rig.Write({0x01, 0x00});
        rig.radio.WriteCharacteristicWithoutResponse(rig.radio.scenario().device, engine::dongle::kServiceUUID,
                                                     engine::dongle::kReadCharacteristicUUID, Bytes{0x01});
        rig.radio.WriteCharacteristicWithoutResponse("11:22", engine::dongle::kServiceUUID, engine::dongle::kWriteCharacteristicUUID,
                                                     Bytes{0x01});
    };
    std::vector<std::string> reported;
    rig.radio.onFailure = [&](const std::string& m) { reported.push_back(m); };
    rig.Subscribe();
    rig.RunUntil(0.1);
    const std::vector<std::string> expected = {
        "line 1: the face wrote 01 00, more than its expect lines",
        "line 1: the face wrote to 0000fa01-0000-1000-8000-00805f9b34fb, not to the write characteristic",
        "line 1: the face wrote to 11:22, not to the dongle ZE:LT:00:00:00:01",
    };
    EXPECT_EQ(rig.radio.failures(), expected);
    EXPECT_EQ(reported, expected);
    // Failed and misdirected writes are recorded along with the good one.
    EXPECT_EQ(rig.radio.writes().size(), 4u);
}

TEST(ScriptedRadio, ExpectNothingFailsOnceHoweverManyWritesItsStepCauses) {
    Rig rig("at 0 reset\nexpect nothing\nat 1 ping\nexpect 01 00");
    rig.answer = [&](std::span<const std::uint8_t> data) {
        // Neither a reset nor a ping carries data after its code, so the last byte tells them
        // apart. The reset draws three writes but must give one failure, and the ping's single
        // write meets its own expectation.
        const int writes = data.back() == engine::dongle::kResetCode ? 3 : 1;
        for (int i = 0; i < writes; ++i) rig.Write({0x01, 0x00});
    };
    rig.Subscribe();
    rig.RunUntil(2.0);
    rig.radio.Finish();
    EXPECT_EQ(rig.radio.failures(), std::vector<std::string>{"line 2: expected nothing, the face wrote 01 00"});
}

TEST(ScriptedRadio, ALongRunOfFailuresIsCountedInFullAndKeepsTheLatest) {
    Rig rig("at 0 ping\nexpect 01 00\nat 0.01 repeat");
    rig.answer = [&](std::span<const std::uint8_t>) { rig.Write({0x02}); };
    std::size_t reported = 0;
    rig.radio.onFailure = [&](const std::string&) { ++reported; };
    rig.Subscribe();
    // About 4000 deliveries of 0.05 s each, with a round of only 0.01 s and a reply that never
    // matches. The bound of 3000 below leaves room without fixing the exact count.
    rig.RunUntil(200.0, 0.05);
    const std::size_t count = rig.radio.failureCount();
    EXPECT_GT(count, 3000u);
    EXPECT_EQ(reported, count);
    // Only the stored messages are capped; the count and the callback still cover each failure.
    EXPECT_EQ(rig.radio.failures().size(), FailureRecord::kKept);
    EXPECT_EQ(rig.radio.failures().back(), "line 2: expected 01 00, the face wrote 02");
}

TEST(ScriptedRadio, ConnectingPresentsTheDongleServiceAndBothCharacteristicsInOrder) {
    Rig rig("device AA:01\nexpect 06 00 05 01 00 EE\nat 0 ping");
    std::vector<std::string> calls;
    rig.radio.ConnectToPeripheral(
        "AA:01", [&](std::string_view a) { calls.push_back("connected " + std::string(a)); },
        [&](std::string_view, std::string_view s) { calls.push_back("service " + std::string(s)); },
        [&](std::string_view, std::string_view, std::string_view c) { calls.push_back("characteristic " + std::string(c)); },
        [&](std::string_view a) { calls.push_back("disconnected " + std::string(a)); },
        [&] { calls.push_back("failed"); });
    EXPECT_TRUE(calls.empty()) << "handlers come between frames, not inside the request";
    rig.radio.DeliverMessages();
    const std::vector<std::string> expected = {
        "connected AA:01",
        "service 0000fa00-0000-1000-8000-00805f9b34fb",
        "characteristic 0000fa01-0000-1000-8000-00805f9b34fb",
        "characteristic 0000fa02-0000-1000-8000-00805f9b34fb",
    };
    EXPECT_EQ(calls, expected);

    rig.radio.Finish();
    // An expect line ahead of the first step applies to what the face writes on connecting. Nobody
    // subscribed, so the ping was not sent and plays no part.
    EXPECT_EQ(rig.radio.failures(), std::vector<std::string>{"line 2: expected 06 00 05 01 00 EE, the face wrote nothing"});

    calls.clear();
    rig.radio.DisconnectPeripheral("AA:01", [&](std::string_view a) { calls.push_back("done " + std::string(a)); });
    rig.radio.DeliverMessages();
    // The handler given when connecting hears of the disconnect before the one passed to this
    // call.
    EXPECT_EQ(calls, (std::vector<std::string>{"disconnected AA:01", "done AA:01"}));

    calls.clear();
    // An address other than the scenario's device is refused, and that too is reported at the next
    // delivery.
    rig.radio.ConnectToPeripheral("BB:02", nullptr, nullptr, nullptr, nullptr, [&] { calls.push_back("failed"); });
    rig.radio.DeliverMessages();
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});
}

TEST(ScriptedRadio, ARepeatingScenarioStartsOverAndPausedMessagesWait) {
    Rig rig("at 0 ping\nat 0.5 reset\nat 1 repeat");
    rig.Subscribe();
    rig.RunUntil(2.9);
    // Rounds last 1 s, so pings at 0, 1 and 2 s and resets at 0.5, 1.5 and 2.5 s make six. Two
    // rounds are complete and the third has not yet started over.
    EXPECT_EQ(rig.received.size(), 6u);
    EXPECT_EQ(rig.radio.rounds(), 2);
    EXPECT_FALSE(rig.radio.allStepsSent());

    rig.radio.PauseMessages(true);
    // The clock runs on past steps due at 3 and 3.5 s while nothing is delivered.
    rig.RunUntil(4.0);
    EXPECT_EQ(rig.received.size(), 6u);
    rig.radio.PauseMessages(false);
    rig.RunUntil(4.2);
    // Only resumption is checked, not how many of the overdue messages come at once.
    EXPECT_GT(rig.received.size(), 6u);
}

}  // namespace
}  // namespace platform::radio
