#include "platform/radio/ScenarioEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::radio {
namespace {

using Kind = ScenarioEngine::Verdict::Kind;
using Bytes = std::vector<std::uint8_t>;

Scenario Parse(std::string_view text) {
    auto p = ParseScenario(text);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. On a parse error
    // the test fails but goes on with an empty scenario.
    EXPECT_TRUE(p) << p.error.line << ": " << p.error.message;
    return p.value.value_or(Scenario{});
}

// Every step due by now, as the radios take them.
int SendDue(ScenarioEngine& run, double now) {
    // The loop ends because a step is handed out once, and a repeating scenario begins at most one
    // round per clock reading.
    int n = 0;
    while (run.NextDue(now)) ++n;
    return n;
}

TEST(ScenarioEngine, StepsComeDueOnceEachFromTheSubscriptionOn) {
    // `after` counts from the step before it, so the steps are at 0.5, 1 and 1.5. Subscribed at
    // 10, they come due at 10.5, 11 and 11.5.
    const auto s = Parse("at 0.5 ping\nat 1 reset\nafter 0.5 delayed-ping\n");
    ScenarioEngine run(s);
    run.Connected();
    EXPECT_EQ(run.NextDue(100), nullptr);  // not subscribed
    run.Subscribed(10);
    EXPECT_EQ(run.NextDue(10.4), nullptr);
    EXPECT_NEAR(run.UntilNext(10.4), 0.1, 1e-9);
    const auto* first = run.NextDue(10.5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->line, 1);
    EXPECT_EQ(run.NextDue(10.5), nullptr);
    // A late look hands out everything overdue, in order.
    const auto* second = run.NextDue(12);
    const auto* third = run.NextDue(12);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->line, 2);
    EXPECT_EQ(third->line, 3);
    EXPECT_EQ(run.NextDue(50), nullptr);
    EXPECT_EQ(run.stepsLeft(), 0u);
    EXPECT_TRUE(run.allStepsSent());
    EXPECT_EQ(run.UntilNext(50), ScenarioEngine::kNever);
}

TEST(ScenarioEngine, WritesAreJudgedInOrderAgainstTheOldestOpenExpectLine) {
    const auto s = Parse(
        "expect 05 00 05 01 .. EE\n"        // 1: the greeting on connecting
        "at 1 ping\n"                       // 2
        "expect 05 01 01 05 01 41\n"        // 3
        "at 2 ping\n"                       // 4
        "expect 05 01 01 05 01 41\n"        // 5
        "at 3 reset\n"                      // 6
        "expect nothing\n"                  // 7
        "at 4 ping\n");                     // 8
    ScenarioEngine run(s);
    std::vector<std::string> reported;
    run.onFailure = [&](const std::string& m) { reported.push_back(m); };
    EXPECT_EQ(run.Written(Bytes{1}).kind, Kind::Unchecked) << "nothing is judged before a face connects";
    run.Connected();
    const auto greeting = run.Written(Bytes{5, 0, 5, 1, 0, 0xEE});
    EXPECT_EQ(greeting.kind, Kind::Passed);
    EXPECT_EQ(greeting.line, 1);
    EXPECT_EQ(run.Written(Bytes{1}).kind, Kind::Failed);  // more than its expect lines
    run.Subscribed(0);
    ASSERT_TRUE(run.NextDue(1));
    EXPECT_EQ(run.Written(Bytes{5, 1, 1, 5, 1, 0x40}).kind, Kind::Failed);
    ASSERT_TRUE(run.NextDue(2));
    ASSERT_TRUE(run.NextDue(3));  // line 5 is still open, and judges the next write
    EXPECT_EQ(run.Written(Bytes{5, 5, 1, 0}).kind, Kind::Failed);
    ASSERT_TRUE(run.NextDue(4));  // the reset went unanswered: met
    EXPECT_EQ(run.Written(Bytes{9, 9}).kind, Kind::Unchecked);  // line 8 checks nothing
    run.End();
    EXPECT_EQ(run.Written(Bytes{9, 9}).kind, Kind::Unchecked);

    const std::vector<std::string> expected = {
        "on connecting: the face wrote 01, more than its expect lines",
        "line 3: expected 05 01 01 05 01 41, the face wrote 05 01 01 05 01 40",
        "line 5: expected 05 01 01 05 01 41, the face wrote 05 05 01 00",
    };
    EXPECT_EQ(run.failures().last(), expected);
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(run.failures().count(), 3u);
    EXPECT_EQ(run.passed(), 2);
}

TEST(ScenarioEngine, AFaceSlowerThanItsDongleIsJudgedByItsAnswersInOrder) {
    // A recording at 50 notifications a second, every step sent before the face's frame answers any.
    const auto s = Parse(
        "at 0 sync read 1\n"                // 1
        "expect 04 05 01 00 01\n"           // 2
        "at 0.02 reset\n"                   // 3
        "expect nothing\n"                  // 4
        "at 0.04 sync read 2\n"             // 5
        "expect 04 05 01 00 02\n"           // 6
        "at 0.06 sync read 3\n"             // 7
        "expect 04 05 01 00 03\n"           // 8
        "at 0.08 ping\n"                    // 9
        "expect 05 01 01 05 01 41\n");      // 10
    const Bytes pong{5, 1, 1, 5, 1, 0x41};
    struct Case {
        const char* what;
        std::vector<Bytes> writes;
        std::vector<std::string> failures;
        int passed;
    } cases[] = {
        {"every answer", {{4, 5, 1, 0, 1}, {4, 5, 1, 0, 2}, {4, 5, 1, 0, 3}, pong}, {}, 5},
        // One answer missed is one failure, not one for every answer after it.
        {"one answer missed", {{4, 5, 1, 0, 1}, {4, 5, 1, 0, 3}, pong},
         {"line 6: expected 04 05 01 00 02, the face wrote nothing"}, 4},
    };
    for (const auto& c : cases) {
        ScenarioEngine run(s);
        run.Connected();
        run.Subscribed(0);
        ASSERT_EQ(SendDue(run, 0.2), 5) << c.what;
        for (const auto& w : c.writes) run.Written(w);
        run.End();
        EXPECT_EQ(run.failures().last(), c.failures) << c.what;
        EXPECT_EQ(run.passed(), c.passed) << c.what;
    }
}

TEST(ScenarioEngine, AFaceThatNeverAnswersFailsAsTheStepsPileUp) {
    const auto s = Parse("at 0 ping\nexpect 05 01 01 05 01 41\nat 0.001 repeat\n");
    ScenarioEngine run(s);
    run.Connected();
    run.Subscribed(0);
    for (int i = 0; run.stepsSent() < static_cast<int>(ScenarioEngine::kMaxOpen) + 10; ++i) SendDue(run, i * 0.001);
    EXPECT_EQ(run.failures().count(), 10u);  // the oldest, as more came than are kept open
    run.End();
    EXPECT_EQ(run.failures().count(), ScenarioEngine::kMaxOpen + 10);
}

TEST(ScenarioEngine, ExpectNothingIsJudgedOncePerStep) {
    const auto s = Parse("at 0 reset\nexpect nothing\nat 1 reset\nexpect nothing\nat 2 ping\nexpect 05 01 01 05 01 41\n");
    ScenarioEngine run(s);
    run.Connected();
    run.Subscribed(0);
    ASSERT_EQ(SendDue(run, 0), 1);
    // A face that answers the reset three times breaks the one expectation once.
    EXPECT_EQ(run.Written(Bytes{1}).kind, Kind::Failed);
    // The first write settled the expectation, so later ones are not judged and one fault gives
    // one failure.
    EXPECT_EQ(run.Written(Bytes{2}).kind, Kind::Unchecked);
    EXPECT_EQ(run.Written(Bytes{3}).kind, Kind::Unchecked);
    ASSERT_EQ(SendDue(run, 1), 1);  // the second reset, answered with nothing: met
    ASSERT_EQ(SendDue(run, 2), 1);
    run.End();                      // the ping's answer never came
    EXPECT_EQ(run.passed(), 1);
    EXPECT_EQ(run.failures().last(), (std::vector<std::string>{
                                         "line 2: expected nothing, the face wrote 01",
                                         "line 6: expected 05 01 01 05 01 41, the face wrote nothing",
                                     }));
}

TEST(ScenarioEngine, ARepeatingScenarioStartsOverAndAHoldStopsItsClock) {
    const auto s = Parse("at 1 ping\nat 2 repeat\n");
    ScenarioEngine run(s);
    run.Connected();
    run.Subscribed(0);
    ASSERT_TRUE(run.NextDue(1));
    EXPECT_EQ(run.NextDue(1.9), nullptr);
    // The second round starts at 2, where the repeat stands, so its ping comes due at 2 + 1 = 3.
    EXPECT_EQ(run.NextDue(2.0), nullptr);  // the new round begins; its first step is at 1
    EXPECT_EQ(run.rounds(), 1);
    EXPECT_TRUE(run.NextDue(3.0));
    // A repeating scenario always has another round to come.
    EXPECT_FALSE(run.allStepsSent());

    run.Hold(3.0);
    EXPECT_EQ(run.NextDue(100), nullptr);
    EXPECT_EQ(run.UntilNext(100), ScenarioEngine::kNever);
    // The hold from 3 to 13 moves the round's start from 2 to 12, so the time at 13 is 13 - 12 =
    // 1.
    run.Resume(13.0);                        // the ten seconds held do not count
    EXPECT_NEAR(run.time(13.0), 1.0, 1e-9);  // one second into the second round
}

TEST(ScenarioEngine, ARepeatOfAlmostNoTimeBeginsOneRoundPerClockReading) {
    const auto s = Parse("at 0 ping\nat 0.000001 repeat\n");
    ScenarioEngine run(s);
    run.Connected();
    run.Subscribed(0);
    EXPECT_EQ(SendDue(run, 0), 1);
    // An hour late (a stopped process, say): one round, not billions.
    EXPECT_EQ(SendDue(run, 3600), 1);
    // rounds() counts how often the scenario has started over, so it is 0 during the first round.
    EXPECT_EQ(run.rounds(), 1);
    // The late round began at the reading of 3600, not at a point in the past, so there is no
    // backlog and one more second again gives one ping.
    EXPECT_EQ(SendDue(run, 3601), 1);
    EXPECT_EQ(run.rounds(), 2);
}

TEST(ScenarioEngine, AFaceThatConnectsAgainOwesItsGreetingAgain) {
    const auto s = Parse("expect 01 00\nat 0 ping\nexpect 02 00\n");
    ScenarioEngine run(s);
    run.Connected();
    EXPECT_EQ(run.Written(Bytes{1, 0}).kind, Kind::Passed);
    run.Subscribed(0);
    ASSERT_TRUE(run.NextDue(0));
    run.Connected();  // without a word about the ping: that answer is missing
    EXPECT_FALSE(run.subscribed());
    EXPECT_EQ(run.Written(Bytes{1, 0}).kind, Kind::Passed);
    run.Subscribed(5);
    // The clock now counts from 5, so 4.9 is before the start and even the step at 0 must wait.
    EXPECT_EQ(run.NextDue(4.9), nullptr);
    ASSERT_TRUE(run.NextDue(5));  // the scenario starts over at the new subscription
    EXPECT_EQ(run.Written(Bytes{2, 0}).kind, Kind::Passed);
    EXPECT_EQ(run.failures().last(),
              std::vector<std::string>{"line 3: expected 02 00, the face wrote nothing"});
}

TEST(FailureRecord, CountsEveryFailureAndKeepsTheLatest) {
    FailureRecord record;
    // Far more than the record keeps, so old entries must be dropped while count() goes on.
    const std::size_t total = FailureRecord::kKept * 10 + 3;
    for (std::size_t i = 0; i < total; ++i) record.Add("failure " + std::to_string(i));
    EXPECT_EQ(record.count(), total);
    ASSERT_EQ(record.last().size(), FailureRecord::kKept);
    // Numbering starts at 0, so the newest is total - 1 and the oldest one kept is total - kKept.
    EXPECT_EQ(record.last().front(), "failure " + std::to_string(total - FailureRecord::kKept));
    EXPECT_EQ(record.last().back(), "failure " + std::to_string(total - 1));
}

}  // namespace
}  // namespace platform::radio
