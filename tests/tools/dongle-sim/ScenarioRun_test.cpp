/*
 * Drives ScenarioRun by hand, passing the time as a plain number, so neither a clock nor a radio
 * is involved. Subscribed starts the scenario's time, and NextDue then hands out the steps that
 * have come due. Handing out a step settles the expect lines of the one before and makes its own
 * the ones that Written judges by. End settles the last step, so a final write that never came
 * shows up only after that call.
 */
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dongle_sim::ScenarioRun;
using Kind = ScenarioRun::Verdict::Kind;

platform::radio::Scenario Parse(std::string_view text) {
    auto p = platform::radio::ParseScenario(text);
    // An EXPECT rather than an ASSERT, because ASSERT cannot be used in a function that returns a
    // value. After a bad parse the test goes on with an empty scenario.
    EXPECT_TRUE(p.value) << p.error.line << ": " << p.error.message;
    return p.value.value_or(platform::radio::Scenario{});
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> out;
    for (int x : b) out.push_back(static_cast<std::uint8_t>(x));
    return out;
}

TEST(ScenarioRun, StepsComeDueOnceEachFromTheSubscriptionOn) {
    const auto s = Parse("at 0.5 ping\nat 1 reset\nafter 0.5 delayed-ping\n");
    ScenarioRun run(s);
    EXPECT_EQ(run.NextDue(100), nullptr);  // not subscribed
    // Scenario times count from here: with the subscription at 10, the step at 0.5 is due at 10.5
    // and the one at 1 is due at 11.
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
}

TEST(ScenarioRun, WritesAreJudgedAgainstTheExpectLinesOfTheStepSentLast) {
    const auto s = Parse(
        "expect 05 00 05 01 .. EE\n"        // 1: the greeting on connecting
        "at 1 ping\n"                       // 2
        "expect 05 01 01 05 01 41\n"        // 3
        "at 2 ping\n"                       // 4
        "expect 05 01 01 05 01 41\n"        // 5: never written
        "at 3 reset\n"                      // 6
        "expect nothing\n"                  // 7
        "at 4 ping\n");                     // 8
    ScenarioRun run(s);
    EXPECT_EQ(run.Written(Bytes({5, 0, 5, 1, 0, 0xEE})).kind, Kind::Passed);
    EXPECT_EQ(run.Written(Bytes({1})).kind, Kind::Failed);  // more than its expect lines
    run.Subscribed(0);
    ASSERT_TRUE(run.NextDue(1));
    auto wrong = run.Written(Bytes({5, 1, 1, 5, 1, 0x40}));
    EXPECT_EQ(wrong.kind, Kind::Failed);
    EXPECT_NE(wrong.text.find("line 3: expected 05 01 01 05 01 41"), std::string::npos) << wrong.text;
    // Nothing is written after this step, so its expect line is still open when the next step is
    // handed out.
    ASSERT_TRUE(run.NextDue(2));
    ASSERT_TRUE(run.NextDue(3));  // settles line 5 as missing
    auto unwanted = run.Written(Bytes({5, 5, 1, 0}));
    EXPECT_NE(unwanted.text.find("line 7: expected nothing"), std::string::npos) << unwanted.text;
    ASSERT_TRUE(run.NextDue(4));
    EXPECT_EQ(run.Written(Bytes({9, 9})).kind, Kind::Unchecked);  // line 8 checks nothing
    run.End();

    ASSERT_EQ(run.failures().size(), 4u);
    EXPECT_NE(run.failures()[0].find("on connecting"), std::string::npos);
    EXPECT_NE(run.failures()[2].find("line 5: expected 05 01 01 05 01 41, the face wrote nothing"), std::string::npos);
    EXPECT_EQ(run.passed(), 1);
}

TEST(ScenarioRun, ExpectNothingThatHoldsCountsAsMetAndAMissingLastWriteFailsAtTheEnd) {
    const auto s = Parse("at 0 reset\nexpect nothing\nat 1 ping\nexpect 05 01 01 05 01 41\n");
    ScenarioRun run(s);
    run.Subscribed(0);
    ASSERT_TRUE(run.NextDue(0));
    ASSERT_TRUE(run.NextDue(1));
    run.End();
    // Handing out the ping closes the reset's "expect nothing" with no write seen, which counts as
    // the one pass; the ping's own answer is missed only at End.
    EXPECT_EQ(run.passed(), 1);
    ASSERT_EQ(run.failures().size(), 1u);
    EXPECT_NE(run.failures()[0].find("line 4"), std::string::npos);
}

TEST(ScenarioRun, ARepeatingScenarioStartsOverAndAHoldStopsItsClock) {
    const auto s = Parse("at 1 ping\nat 2 repeat\n");
    ScenarioRun run(s);
    run.Subscribed(0);
    ASSERT_TRUE(run.NextDue(1));
    EXPECT_EQ(run.NextDue(1.9), nullptr);
    EXPECT_EQ(run.NextDue(2.0), nullptr);  // the new round begins; its first step is at 1
    EXPECT_EQ(run.rounds(), 1);
    // The second round began at 2, so its ping at 1 falls at 3.
    EXPECT_TRUE(run.NextDue(3.0));

    run.Hold(3.0);
    EXPECT_EQ(run.NextDue(100), nullptr);
    run.Resume(13.0);                      // the ten seconds held do not count
    // 13, less the 10 seconds held and the 2 seconds of the first round, leaves 1.
    EXPECT_NEAR(run.time(13.0), 1.0, 1e-9);  // one second into the second round
}

}  // namespace
