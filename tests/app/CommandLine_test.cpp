#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace app {
namespace {

CommandLineParse Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

TEST(CommandLine, BadArgumentsAreRefusedWithOneLineNamingThem) {
    struct Case {
        std::vector<std::string_view> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (see --help)"},
        {{"--bogus=3"}, "unknown option '--bogus=3' (see --help)"},
        {{"-x"}, "unknown option '-x' (see --help)"},
        {{"stray"}, "unexpected argument 'stray' (see --help)"},
        {{"--size", "0x720"}, "--size 0x720 is out of range: width and height must be from 1 to 8192"},
        {{"--size", "9000x720"}, "--size 9000x720 is out of range: width and height must be from 1 to 8192"},
        {{"--size=640x8193"}, "--size 640x8193 is out of range: width and height must be from 1 to 8192"},
        {{"--size", "640"}, "--size needs WIDTHxHEIGHT in pixels, like 1280x720, not '640'"},
        {{"--size", "-640x480"}, "--size -640x480 is out of range: width and height must be from 1 to 8192"},
        {{"--size", "640x"}, "--size needs WIDTHxHEIGHT in pixels, like 1280x720, not '640x'"},
        {{"--size", "640x480x2"}, "--size needs WIDTHxHEIGHT in pixels, like 1280x720, not '640x480x2'"},
        {{"--size"}, "--size needs a value"},
        {{"--frames", "0"}, "--frames needs a whole number from 1 to 100000000, not '0'"},
        {{"--frames", "ten"}, "--frames needs a whole number from 1 to 100000000, not 'ten'"},
        {{"--seconds", "0"}, "--seconds needs a number above 0 and at most 1000000, not '0'"},
        {{"--seconds", "inf"}, "--seconds needs a number above 0 and at most 1000000, not 'inf'"},
        {{"--fps", "500"}, "--fps needs a whole number from 1 to 240, not '500'"},
        {{"--screenshot-every", "0"}, "--screenshot-every needs a whole number of frames from 1 up, not '0'"},
        {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not '-1'"},
        {{"--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295, not '4294967296'"},
        {{"--settings="}, "--settings needs a file or folder name"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--frames", "3", "--seconds", "1"}, "give either --frames or --seconds, not both"},
        {{"--demo", "--scenario", "sc.txt"}, "give either --demo or --scenario, not both"},
        {{"--demo=yes"}, "--demo takes no value"},
        {{"--radio", "bluez"}, "--radio needs loopback, host or script:FILE, not 'bluez'"},
        {{"--radio", "script:"}, "--radio needs loopback, host or script:FILE, not 'script:'"},
        {{"--radio"}, "--radio needs a value"},
        {{"--radio=script:a.txt", "--scenario", "b.txt"}, "give the scenario once: --radio script:FILE or --scenario FILE"},
        {{"--scenario", "b.txt", "--radio=script:a.txt"}, "give the scenario once: --radio script:FILE or --scenario FILE"},
        {{"--demo", "--radio", "loopback"}, "--demo plays a scripted dongle; it does not go with --radio loopback"},
        {{"--scenario", "s.txt", "--radio", "host"}, "--scenario plays a scripted dongle; it does not go with --radio host"},
        {{"--bluetooth-off", "--radio", "host"}, "--bluetooth-off is for --radio loopback"},
        {{"--bluetooth-off", "--demo"}, "--bluetooth-off is for --radio loopback"},
        {{"--realtime=1"}, "--realtime takes no value"},
    };
    for (const auto& c : cases) {
        const auto parsed = Parse(c.args);
        EXPECT_FALSE(parsed.options) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(CommandLine, EveryOptionIsTakenWithItsValueInEitherSpelling) {
    const auto parsed = Parse({"--headless", "--frames", "12", "--fps=60", "--screenshot-every", "4", "--out", "o",
                               "--seed=7", "--size", "640x360", "--settings", "s.txt", "--input-script=i.txt",
                               "--scenario", "sc.txt", "--trace", "t.jsonl"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const Options& o = *parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 12);
    EXPECT_FALSE(o.seconds);
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.screenshotEvery, 4);
    EXPECT_EQ(o.outDir, "o");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);
    EXPECT_TRUE(o.sizeGiven);
    EXPECT_EQ(o.settingsFile, "s.txt");
    EXPECT_EQ(o.inputScript, "i.txt");
    EXPECT_EQ(o.scenarioFile, "sc.txt");
    EXPECT_EQ(o.traceFile, "t.jsonl");

    const auto defaults = Parse({});
    ASSERT_TRUE(defaults.options);
    EXPECT_FALSE(defaults.options->headless);
    EXPECT_FALSE(defaults.options->demo);
    EXPECT_TRUE(Parse({"--demo"}).options->demo);
    EXPECT_EQ(defaults.options->fps, 30);
    EXPECT_EQ(defaults.options->seed, 1u);
    EXPECT_EQ(defaults.options->width, 1280);
    EXPECT_EQ(defaults.options->height, 720);

    // The radio: not given unless asked for (the app then picks by the other options).
    EXPECT_FALSE(defaults.options->radio);
    struct RadioCase {
        std::vector<std::string_view> args;
        Options::Radio radio;
        std::optional<std::string> scenario;
    };
    const RadioCase radios[] = {
        {{"--radio", "loopback"}, Options::Radio::Loopback, std::nullopt},
        {{"--radio=host"}, Options::Radio::Host, std::nullopt},
        {{"--radio", "script:my dongle.txt"}, Options::Radio::Script, "my dongle.txt"},
    };
    for (const auto& r : radios) {
        const auto p = Parse(r.args);
        ASSERT_TRUE(p.options) << p.error;
        EXPECT_EQ(p.options->radio, r.radio);
        EXPECT_EQ(p.options->scenarioFile, r.scenario);
    }
    const auto loopback = Parse({"--realtime", "--bluetooth-off", "--answer-dialogs", "Yes,OK", "--full-redraw"});
    ASSERT_TRUE(loopback.options) << loopback.error;
    EXPECT_TRUE(loopback.options->realtime);
    EXPECT_TRUE(loopback.options->fullRedraw);
    EXPECT_TRUE(loopback.options->bluetoothOff);
    EXPECT_EQ(loopback.options->dialogAnswers, "Yes,OK");

    const auto edge = Parse({"--size", "8192x1", "--seconds", "0.5"});
    ASSERT_TRUE(edge.options) << edge.error;
    EXPECT_EQ(edge.options->width, 8192);
    EXPECT_DOUBLE_EQ(*edge.options->seconds, 0.5);
}

}  // namespace
}  // namespace app
