/*
 * Checks the scenario text format from both ends: ParseScenario turns lines into timed steps with
 * ready-made packet bytes and expectations, and ScenarioValueText writes a value so that it parses
 * back unchanged. Good text goes through Parse, which reports a parse error as a test failure;
 * text meant to fail goes straight to ParseScenario, whose result then has no value but an error
 * with a line number and a message. Line numbers are checked throughout, since they are how a
 * fault or an unmet expectation is traced back to the text.
 */
#include "platform/radio/Scenario.h"

#include <gtest/gtest.h>


namespace platform::radio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// On a parse error this records a failure with the line and message, then returns an empty
// scenario so that the caller can go on. Callers that index steps can assert the size first.
Scenario Parse(std::string_view text) {
    auto parsed = ParseScenario(text);
    EXPECT_TRUE(parsed.value) << "line " << parsed.error.line << ": " << parsed.error.message;
    return parsed.value.value_or(Scenario{});
}

TEST(Scenario, StepsBecomeTheBytesTheDongleSends) {
    struct Case {
        const char* line;
        Bytes bytes;
    };
    // The second byte counts what follows the fourth: "write 48=255 74=0" gives FC and two pairs,
    // so 5. A read is one byte, the key plus 0x80, so 41 (0x29) becomes 0xA9. The first byte is 05
    // unless "to" changes it, and the next two after the count are 01 01 when no "from" line is
    // given. A colour without alpha gets 255, as 77 and 89 show. Notify bytes go out as written,
    // with no header or count added.
    const Case cases[] = {
        {"at 0 ping", {0x05, 0x01, 0x01, 0x01, 0xFF}},
        {"at 0 delayed-ping", {0x05, 0x01, 0x01, 0x01, 0xEE}},
        {"at 0 reset", {0x05, 0x01, 0x01, 0x01, 0xF6}},
        {"at 0 reset-compat", {0x05, 0x01, 0x01, 0x01, 0xFD}},
        {"at 0 sync", {0x05, 0x01, 0x01, 0x01, 0xFC}},
        {"at 0 sync write 48=255 74=0", {0x05, 0x05, 0x01, 0x01, 0xFC, 48, 255, 74, 0}},
        {"at 0 sync write 0x30=0xff read 41 59 60", {0x05, 0x06, 0x01, 0x01, 0xFC, 48, 255, 0xA9, 0xBB, 0xBC}},
        {"at 0 sync read 0 1 2 3", {0x05, 0x05, 0x01, 0x01, 0xFC, 0x80, 0x81, 0x82, 0x83}},
        {"at 0 sync to 4 write 48=1", {0x04, 0x03, 0x01, 0x01, 0xFC, 48, 1}},
        // Names stand for their keys; a colour's for its four, "sound" takes a sound's name.
        {"at 0 sync write happy=255 Shock-Cry=1 focus-right-x=20 sound=boing sound=4 read battery",
         {0x05, 0x0C, 0x01, 0x01, 0xFC, 48, 255, 111, 1, 114, 20, 90, 3, 90, 4, 0xA9}},
        {"at 0 sync write iris=255,128,0 pupil=#102030 read compass",
         {0x05, 0x13, 0x01, 0x01, 0xFC, 74, 255, 75, 128, 76, 0, 77, 255, 86, 0x10, 87, 0x20, 88, 0x30, 89, 255, 0xBB, 0xBC}},
        {"at 0 notify 05 01 02 07 FF", {0x05, 0x01, 0x02, 0x07, 0xFF}},
        {"at 0 notify 05-01-02-07-ff", {0x05, 0x01, 0x02, 0x07, 0xFF}},
        {"at 0 notify 05", {0x05}},  // too short to decode: a test of the face's own checks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Scenario s = Parse(c.line);
        // Stops the test before steps[0] is read if the line gave no step.
        ASSERT_EQ(s.steps.size(), 1u);
        EXPECT_EQ(s.steps[0].bytes, c.bytes);
    }
}

TEST(Scenario, TimesDirectivesAndExpectationsAreKeptInOrder) {
    const Scenario s = Parse(R"(
        # a dongle that says hello
        device AA:BB:CC:00:00:07
        name Zelto Demo Robot
        expect 06 00 05 01 00 EE       # the greeting
        from 2 7
        at 0.5 ping
        expect 05 02 07 05 01 41
        after 0.25 sync write 48=128   # at 0.75
        expect nothing
        at 2 sync read 42 59 60
        expect 06 05 01 00 .. 00 40
        expect 04-05-01-00
        at 3 repeat
    )");
    EXPECT_EQ(s.device, "AA:BB:CC:00:00:07");
    EXPECT_EQ(s.name, "Zelto Demo Robot");
    // An expect line above the first step belongs to the connection and not to a step.
    ASSERT_EQ(s.onConnect.size(), 1u);
    EXPECT_EQ(s.onConnect[0].line, 5);
    // Repeat is not counted as a step; its time is kept in repeatAt.
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_DOUBLE_EQ(s.steps[0].time, 0.5);
    // "after" counts from the step above it: 0.5 + 0.25.
    EXPECT_DOUBLE_EQ(s.steps[1].time, 0.75);
    EXPECT_DOUBLE_EQ(s.steps[2].time, 2.0);
    // "from 2 7" fills the third and fourth bytes of packets built after it.
    EXPECT_EQ(s.steps[0].bytes, (Bytes{0x05, 0x01, 0x02, 0x07, 0xFF}));
    EXPECT_EQ(s.steps[1].line, 9);
    ASSERT_EQ(s.steps[1].expects.size(), 1u);
    EXPECT_TRUE(s.steps[1].expects[0].nothing);
    ASSERT_EQ(s.steps[2].expects.size(), 2u);
    EXPECT_EQ(s.steps[2].expects[0].Describe(), "06 05 01 00 .. 00 40");
    // Written with dashes in the text, but described with spaces like the others.
    EXPECT_EQ(s.steps[2].expects[1].Describe(), "04 05 01 00");
    // repeatAt is an optional, so this also fails if it is unset.
    EXPECT_EQ(s.repeatAt, 3.0);
    // The repeat sets the length of a round: 3, not the 2 of the last step.
    EXPECT_DOUBLE_EQ(s.duration(), 3.0);
}

TEST(Scenario, ExpectMatchesByteForByteWithWildcards) {
    const Scenario s = Parse("at 0 ping\nexpect 06 05 .. 00");
    const auto& e = s.steps[0].expects[0];
    // A wildcard stands for exactly one byte of any value, and the lengths must agree: the last
    // two cases are one byte short and one byte long.
    EXPECT_TRUE(e.Matches(Bytes{0x06, 0x05, 0x99, 0x00}));
    EXPECT_FALSE(e.Matches(Bytes{0x06, 0x05, 0x99, 0x01}));
    EXPECT_FALSE(e.Matches(Bytes{0x06, 0x05, 0x99}));
    EXPECT_FALSE(e.Matches(Bytes{0x06, 0x05, 0x99, 0x00, 0x00}));
}

TEST(Scenario, MalformedLinesAreNamedWithTheirFault) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    // Messages are compared word for word, so rewording one in the parser means changing it here.
    // Keys end at 127 because a read is sent as the key plus 0x80, and a larger key in a write
    // would look like a read. "nan" has its own row because NaN compares false with both ends of a
    // range, so a plain test for too small or too large would let it pass. The long device address
    // has 25 characters, one over the limit.
    const Case cases[] = {
        {"at 1 ping\npnig", 2, "unknown instruction 'pnig' (expected device, name, from, at, after or expect)"},
        {"at 1 pnig", 1, "unknown step 'pnig' (expected ping, delayed-ping, reset, reset-compat, sync, notify or repeat)"},
        {"at 1", 1, "at takes a time and a step"},
        {"at soon ping", 1, "time 'soon' is not a number of seconds from 0 to 10000000"},
        {"at -1 ping", 1, "time '-1' is not a number of seconds from 0 to 10000000"},
        {"at nan ping", 1, "time 'nan' is not a number of seconds from 0 to 10000000"},
        {"at 2 ping\nat 1 ping", 2, "time 1 is before the step above (2 s)"},
        {"at 0 ping now", 1, "ping takes nothing after it"},
        {"at 0 sync write 48", 1, "'48' is not a key=value pair"},
        {"at 0 sync write 128=1", 1, "key '128' is not a number from 0 to 127"},
        {"at 0 sync write 48=256", 1, "value '256' is not a number from 0 to 255"},
        {"at 0 sync write 48=0x", 1, "value '0x' is not a number from 0 to 255"},
        {"at 0 sync write hapy=255", 1, "unknown key 'hapy' (a number from 0 to 127, or a name such as happy, iris or sound)"},
        {"at 0 sync write battery=3", 1, "'battery' is a reading: it is read, not written"},
        {"at 0 sync write iris=#ff80", 1, "colour '#ff80' is not #RRGGBB, #RRGGBBAA or R,G,B[,A] with 0..255 each"},
        {"at 0 sync write sound=bonk", 1, "unknown sound 'bonk'"},
        {"at 0 sync read 41 write 48=1", 1, "write must come before read"},
        {"at 0 sync read 41 read 42", 1, "read is given twice"},
        {"at 0 sync 48=1", 1, "unexpected '48=1' in a sync step (expected to, write or read)"},
        {"at 0 sync write 48=1 to 4", 1, "'to' must come first in a sync step"},
        {"at 0 sync to", 1, "'to' needs a module type"},
        {"at 0 notify", 1, "notify needs the bytes to send"},
        {"at 0 notify 5 01", 1, "'5' is not a list of two-digit hex bytes"},
        {"at 0 notify 05-", 1, "'05-' is not a list of two-digit hex bytes"},
        {"at 0 notify 0G", 1, "'0G' is not a list of two-digit hex bytes"},
        {"at 0 notify 05 ..", 1, "'..' is not a list of two-digit hex bytes"},
        {"at 0 ping\nexpect", 2, "expect needs the bytes of a write, or nothing"},
        {"at 0 ping\nexpect 06 zz", 2, "'zz' is not a list of two-digit hex bytes (or .. for any byte)"},
        {"at 0 ping\nexpect nothing\nexpect 01 00", 3, "'expect nothing' cannot share a step with other expect lines"},
        {"at 0 ping\ndevice X", 2, "device must come before the first step"},
        {"device", 1, "device needs a value"},
        {"device a b", 1, "device takes one address without spaces"},
        {"device 0123456789ABCDEF012345678", 1, "device takes an address of at most 24 characters"},
        {"name Zelto\x01", 1, "name may hold printable ASCII characters only (\\xHH for any other byte)"},
        {"name Zelto\\x00", 1, "name cannot hold a NUL byte"},
        {"from 1", 1, "from takes a sender type and a sender id"},
        {"from 1 300", 1, "sender id '300' is not a number from 0 to 255"},
        {"at 0 repeat", 1, "repeat needs a time after 0"},
        {"at 5 repeat\nat 6 ping", 2, "nothing may follow the repeat step"},
        {"at 1 repeat now", 1, "repeat takes nothing after it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseScenario(c.text);
        EXPECT_FALSE(parsed.value);
        EXPECT_EQ(parsed.error.line, c.line);
        EXPECT_EQ(parsed.error.message, c.message);
    }
}

TEST(Scenario, ANameOrAddressWrittenForAScenarioReadsBackAsItWas) {
    // Each value holds something the format would otherwise take for its own: a # that starts a
    // comment, spaces at the ends and doubled, text that already looks like an escape, and bytes
    // outside printable ASCII, including a line break.
    const std::string values[] = {"Zelto #1", " two  spaces ", "back\\slash \\x41", "Zelt\xC3\xB6\n\x01\x7F", "_"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // The blanks before the comment must be dropped while a value's own trailing space stays,
        // so the writer has to mark that space. The device form can't leave any bare space, as
        // device takes a single word.
        const auto parsed = ParseScenario("name " + ScenarioValueText(value, false) + "  # a comment\ndevice " +
                                          ScenarioValueText(value, true) + "\nat 1 ping\n");
        ASSERT_TRUE(parsed.value) << parsed.error.message;
        EXPECT_EQ(parsed.value->name, value);
        EXPECT_EQ(parsed.value->device, value);
    }
    // Written by hand, a backslash that starts no escape is itself.
    EXPECT_EQ(ParseScenario("name A\\B \\x4\n").value->name, "A\\B \\x4");
}

TEST(Scenario, PacketsThatCannotBeFramedAreRefused) {
    std::string sync = "at 0 sync read";
    // 255 reads and the leading FC make 256 payload bytes, one more than the one-byte count can
    // hold.
    for (int i = 0; i < 255; ++i) sync += " 41";
    const auto tooLong = ParseScenario(sync);
    EXPECT_FALSE(tooLong.value);
    EXPECT_EQ(tooLong.error.message, "sync packet too long: 256 payload bytes, at most 255");

    std::string notify = "at 0 notify";
    // One byte over the limit of 512.
    for (int i = 0; i < 513; ++i) notify += " 00";
    EXPECT_EQ(ParseScenario(notify).error.message, "a notification holds at most 512 bytes");

    std::string longest = "at 0 sync read";
    // 254 reads and FC make 255, the largest payload that fits. Naming the same key again and
    // again is allowed.
    for (int i = 0; i < 254; ++i) longest += " 41";
    EXPECT_TRUE(ParseScenario(longest).value);
}

TEST(Scenario, AByteOrderMarkAndEveryLineEndAreAccepted) {
    // The mark must be skipped or it would become part of the first word. The last text has no
    // line end after its final step, which must still be parsed.
    for (const char* text : {"\xEF\xBB\xBF" "name Demo\nat 1 ping\n", "name Demo\r\nat 1 ping\r\n", "name Demo\rat 1 ping"}) {
        // PrintToString shows the line ends as escapes; raw, they would garble the trace.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        const Scenario s = Parse(text);
        EXPECT_EQ(s.name, "Demo");
        ASSERT_EQ(s.steps.size(), 1u);
        EXPECT_EQ(s.steps[0].line, 2);
    }
    // A fault after CR-only line ends names its own line.
    EXPECT_EQ(ParseScenario("at 1 ping\rat 2 pong\r").error.line, 2);
}

TEST(Scenario, BlankAndCommentOnlyTextIsAnEmptyScenario) {
    // Having no steps is not an error: Parse would report one. The duration is then 0, with
    // neither a step nor a repeat to take it from.
    const Scenario s = Parse("\n  # nothing here\r\n\t\n");
    EXPECT_TRUE(s.steps.empty());
    EXPECT_FALSE(s.repeatAt);
    EXPECT_DOUBLE_EQ(s.duration(), 0.0);
}

}  // namespace
}  // namespace platform::radio
