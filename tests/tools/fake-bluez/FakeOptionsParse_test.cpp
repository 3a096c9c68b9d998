/*
 * Checks that a command line for the fake becomes the right options, or an error that names what
 * is wrong. Both tests go through Parse, whose result has options set on success and an error text
 * otherwise. The first reads a long good line back field by field and then tries the defaults; the
 * second walks a table of bad lines.
 */
#include "FakeOptionsParse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fake_bluez {
namespace {

FakeCommandLineParse Parse(std::vector<std::string_view> args) { return ParseFakeCommandLine(args); }

TEST(FakeOptionsParse, DonglesAndMisbehaviours) {
    // Mixes "--name value" and "--name=value" on purpose, so both spellings are covered.
    auto p = Parse({"--bus", "unix:path=/b", "--dongle", "ZeltoDongleX=aa:bb:cc:dd:ee:ff", "--dongle=ZeltoDongleY",
                    "--powered-off", "--connect-fails", "--no-acquire", "--drop-at", "3", "--flood-at=2.5:2000",
                    "--resolve-late", "4"});
    // Stops the test here on failure, since the next line dereferences options.
    ASSERT_TRUE(p.options) << p.error;
    const auto& o = *p.options;
    EXPECT_EQ(o.bus, "unix:path=/b");
    ASSERT_EQ(o.fake.dongles.size(), 2u);
    // Given in lower case above; the parser is expected to hand addresses back in upper case.
    EXPECT_EQ(o.fake.dongles[0].address, "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(o.fake.dongles[1].name, "ZeltoDongleY");
    EXPECT_FALSE(o.fake.poweredAtStart);
    EXPECT_TRUE(o.fake.connectFails);
    EXPECT_TRUE(o.fake.noAcquire);
    EXPECT_EQ(o.fake.dropAt, 3.0);
    // "2.5:2000" is split at the colon into a time of 2.5 and a count of 2000.
    EXPECT_EQ(o.fake.floodAt, 2.5);
    EXPECT_EQ(o.fake.floodCount, 2000);
    EXPECT_EQ(o.fake.resolveTime, 4.0);
    // Two dongles unless told otherwise; none with --no-dongles.
    EXPECT_EQ(Parse({"--bus", "x"}).options->fake.dongles.size(), 2u);
    EXPECT_TRUE(Parse({"--bus", "x", "--no-dongles"}).options->fake.dongles.empty());
}

TEST(FakeOptionsParse, BadArgumentsAreNamed) {
    const std::vector<std::pair<std::vector<std::string_view>, const char*>> cases{
        {{}, "--bus ADDRESS is needed"},
        {{"--bus"}, "--bus needs a value"},
        {{"--bus", "x", "--dongle", "A=12:34"}, "is not six hex bytes"},
        {{"--bus", "x", "--dongle", "A=01:02:03:04:05:06", "--dongle", "B=01:02:03:04:05:06"}, "the address is taken"},
        {{"--bus", "x", "--dongle", "bad\tname"}, "printable"},
        {{"--bus", "x", "--flood-at", "1:0"}, "COUNT 1..1000000"},
        {{"--bus", "x", "--drop-at", "-1"}, "not a number of seconds"},
        {{"--bus", "x", "--no-dongles", "--dongle", "A"}, "do not go together"},
        {{"--bus", "x", "--bogus"}, "unknown argument '--bogus'"},
    };
    for (const auto& [args, error] : cases) {
        auto p = Parse(args);
        EXPECT_FALSE(p.options) << error;
        // Looks for a fragment, so the wording around it may change without breaking the table.
        EXPECT_NE(p.error.find(error), std::string::npos) << p.error;
    }
}

}  // namespace
}  // namespace fake_bluez
