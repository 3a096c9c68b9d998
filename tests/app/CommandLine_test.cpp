/*
 * Feeds argument lists to the command line parser and checks what comes back: either filled
 * options or one line of error text. Arguments go through Parse, and the tests read the result's
 * options or its error. Two further tests go past the parse: ChosenRadio turns parsed options and
 * a host flag into a radio name, and HelpText is held against the radio, output and sensor row
 * tables. The tests share no state, so they can run in any order.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Outputs.h"
#include "app/Radios.h"
#include "app/SensorRows.h"

namespace app {
namespace {

// Taking a vector lets a test write its arguments as a braced list. The list holds what follows
// the program name, so the first element is already an option.
CommandLineParse Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

// Each row is an argument list and the whole line expected for it, so a change to a message's
// wording, a range or a list of choices has to be made here too.
TEST(CommandLine, BadArgumentsAreRefusedWithOneLineNamingThem) {
    struct Case {
        std::vector<std::string_view> args;
        const char* error;
    };
    // The rows fix where one message gives way to another. '0x720' is width 0 by height 720, not a
    // hexadecimal number, so it is out of range, as is '-640x480', while '640x480x2' is no size at
    // all. A last '--size' lacks a value, but '--size=' has an empty one and gets the format
    // message. With two bad values the first given is named: '--frames 0 --fps 500' complains of
    // frames, and the reverse order of fps. A pair that clashes gets the same line in either
    // order.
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
        {{"--radio", "nonesuch"}, "--radio needs auto, loopback, host, bluez or script:FILE, not 'nonesuch'"},
        {{"--radio", "script:"}, "--radio needs auto, loopback, host, bluez or script:FILE, not 'script:'"},
        {{"--radio", "bluetooth"}, "--radio needs auto, loopback, host, bluez or script:FILE, not 'bluetooth'"},
        {{"--radio", "loopback", "--bus", "unix:path=/x"}, "--bus is for --radio bluez or --sensors linux"},
        {{"--radio", "loopback", "--adapter", "hci1"}, "--adapter is for --radio bluez"},
        {{"--radio", "bluez", "--adapter", "hci"}, "--adapter needs an adapter name like hci0, not 'hci'"},
        {{"--radio", "bluez", "--adapter", "../hci0"}, "--adapter needs an adapter name like hci0, not '../hci0'"},
        {{"--demo", "--radio", "bluez"}, "--demo plays a scripted dongle; it does not go with --radio bluez"},
        {{"--radio"}, "--radio needs a value"},
        {{"--radio=script:a.txt", "--scenario", "b.txt"}, "give the scenario once: --radio script:FILE or --scenario FILE"},
        {{"--scenario", "b.txt", "--radio=script:a.txt"}, "give the scenario once: --radio script:FILE or --scenario FILE"},
        {{"--demo", "--radio", "loopback"}, "--demo plays a scripted dongle; it does not go with --radio loopback"},
        {{"--scenario", "s.txt", "--radio", "host"}, "--scenario plays a scripted dongle; it does not go with --radio host"},
        {{"--bluetooth-off", "--radio", "host"}, "--bluetooth-off is for --radio loopback"},
        {{"--bluetooth-off", "--demo"}, "--bluetooth-off is for --radio loopback"},
        {{"--realtime=1"}, "--realtime takes no value"},
        {{"--sensors", "iio"}, "--sensors needs linux, sdl or headless, not 'iio'"},
        {{"--bus="}, "--bus needs a D-Bus address, like unix:path=/run/user/1000/bus"},
        {{"--iio-root", "t", "--sensors", "sdl"}, "--iio-root is for --sensors linux"},
        {{"--bus", "x", "--sensors", "headless", "--radio", "host"}, "--bus is for --radio bluez or --sensors linux"},
        {{"--headless="}, "--headless takes no value"},
        {{"--size="}, "--size needs WIDTHxHEIGHT in pixels, like 1280x720, not ''"},
        {{"--radio="}, "--radio needs auto, loopback, host, bluez or script:FILE, not ''"},
        {{"--", "--headless"}, "unknown option '--' (see --help)"},
        {{"--frames", "0", "--fps", "500"}, "--frames needs a whole number from 1 to 100000000, not '0'"},
        {{"--fps", "500", "--frames", "0"}, "--fps needs a whole number from 1 to 240, not '500'"},
        {{"--log-level", "verbose"}, "--log-level needs error, warning, info or debug, not 'verbose'"},
        {{"--quiet=1"}, "--quiet takes no value"},
        {{"--rotate", "45"}, "--rotate needs 0, 90, 180 or 270, not '45'"},
        {{"--rotate", "-90"}, "--rotate needs 0, 90, 180 or 270, not '-90'"},
        {{"--rotate="}, "--rotate needs 0, 90, 180 or 270, not ''"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run shows all the
    // rows that differ.
    for (const auto& c : cases) {
        const auto parsed = Parse(c.args);
        // A refusal must leave options empty, since callers tell success from failure by it; the
        // expected text is streamed to show which row failed.
        EXPECT_FALSE(parsed.options) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

// One long argument list covers many options at once, then shorter ones cover the options that
// exclude each other or depend on a certain radio or sensor choice.
TEST(CommandLine, EveryOptionIsTakenWithItsValueInEitherSpelling) {
    // Both spellings are mixed on purpose: '--frames 12' takes the following argument, '--fps=60'
    // carries its value after the equals sign.
    const auto parsed = Parse({"--headless", "--frames", "12", "--fps=60", "--screenshot-every", "4", "--out", "o",
                               "--seed=7", "--size", "640x360", "--settings", "s.txt", "--input-script=i.txt",
                               "--scenario", "sc.txt", "--trace", "t.jsonl"});
    // ASSERT is needed here because the next line dereferences options; with EXPECT a refused list
    // would go on to read an empty optional.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const Options& o = *parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 12);
    // Seconds stays empty when only frames is given, which is how the two ways to limit a run are
    // told apart.
    EXPECT_FALSE(o.seconds);
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.screenshotEvery, 4);
    EXPECT_EQ(o.outDir, "o");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);
    // Width and height have defaults, so their values alone can't tell whether a size was asked
    // for; this flag can.
    EXPECT_TRUE(o.sizeGiven);
    EXPECT_EQ(o.settingsFile, "s.txt");
    EXPECT_EQ(o.inputScript, "i.txt");
    EXPECT_EQ(o.scenarioFile, "sc.txt");
    EXPECT_EQ(o.traceFile, "t.jsonl");
    // These options belong to rows, not to fields of Options. They are looked up by their full
    // name with the dashes, and a value stays text: '270', not a number.
    const auto kiosk = Parse({"--fullscreen", "--hide-cursor", "--rotate=270"});
    ASSERT_TRUE(kiosk.options) << kiosk.error;
    EXPECT_TRUE(kiosk.options->rowOptions.has("--fullscreen"));
    EXPECT_TRUE(kiosk.options->rowOptions.has("--hide-cursor"));
    EXPECT_EQ(kiosk.options->rowOptions.value("--rotate"), "270");

    // No arguments at all is a valid command line. This result is kept and read again further down
    // as the baseline for radio, sensors and log level.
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
        std::string radio;
        std::optional<std::string> scenario;
    };
    // The 'script:' kind is split at the colon: 'script:my dongle.txt' gives the radio 'script'
    // and puts 'my dongle.txt' in scenarioFile, the same field that --scenario fills. Spaces in
    // the name are kept.
    const RadioCase radios[] = {
        {{"--radio", "loopback"}, "loopback", std::nullopt},
        {{"--radio=host"}, "host", std::nullopt},
        {{"--radio", "script:my dongle.txt"}, "script", "my dongle.txt"},
    };
    for (const auto& r : radios) {
        const auto p = Parse(r.args);
        ASSERT_TRUE(p.options) << p.error;
        EXPECT_EQ(p.options->radio, r.radio);
        // Comparing optionals also checks that loopback and host leave the scenario unset, not
        // merely empty.
        EXPECT_EQ(p.options->scenarioFile, r.scenario);
    }
    // No --radio is given, yet --bluetooth-off is accepted: it is refused only when another
    // choice, such as host or --demo, rules loopback out.
    const auto loopback = Parse({"--realtime", "--bluetooth-off", "--answer-dialogs", "Yes,OK", "--full-redraw"});
    ASSERT_TRUE(loopback.options) << loopback.error;
    EXPECT_TRUE(loopback.options->rowOptions.has("--realtime"));
    EXPECT_TRUE(loopback.options->fullRedraw);
    EXPECT_TRUE(loopback.options->rowOptions.has("--bluetooth-off"));
    EXPECT_EQ(loopback.options->rowOptions.value("--answer-dialogs"), "Yes,OK");

    EXPECT_FALSE(defaults.options->sensors) << "the app picks by the device";
    // Only the first equals sign separates name from value, so '--bus=unix:path=/tmp/b' yields
    // 'unix:path=/tmp/b' with its own equals sign intact.
    const auto linuxRun = Parse({"--sensors", "linux", "--bus=unix:path=/tmp/b", "--iio-root", "/tmp/iio"});
    ASSERT_TRUE(linuxRun.options) << linuxRun.error;
    EXPECT_EQ(linuxRun.options->sensors, "linux");
    EXPECT_EQ(linuxRun.options->rowOptions.value("--bus"), "unix:path=/tmp/b");
    EXPECT_EQ(linuxRun.options->rowOptions.value("--iio-root"), "/tmp/iio");
    EXPECT_EQ(Parse({"--sensors=sdl"}).options->sensors, "sdl");
    EXPECT_EQ(Parse({"--sensors", "headless"}).options->sensors, "headless");
    // A value is the next argument whatever it looks like, and a repeated option keeps its last.
    const auto taken = Parse({"--out", "--headless", "--seed", "3", "--seed=4", "--answer-dialogs="});
    ASSERT_TRUE(taken.options) << taken.error;
    EXPECT_EQ(taken.options->outDir, "--headless");
    // The word was used up as the folder name for --out, so it must not switch headless on as
    // well.
    EXPECT_FALSE(taken.options->headless);
    EXPECT_EQ(taken.options->seed, 4u);
    // An empty value is allowed here, whereas '--settings=' and '--bus=' are refused; whether
    // empty is valid depends on the option.
    EXPECT_EQ(taken.options->rowOptions.value("--answer-dialogs"), "");
    // Here --bus is allowed by the radio alone, with no --sensors, and 'hci12' shows that an
    // adapter number may have more than one digit.
    const auto bluez = Parse({"--radio", "bluez", "--bus=unix:path=/tmp/bus", "--adapter", "hci12"});
    ASSERT_TRUE(bluez.options) << bluez.error;
    EXPECT_EQ(bluez.options->radio, "bluez");
    EXPECT_EQ(bluez.options->rowOptions.value("--bus"), "unix:path=/tmp/bus");
    EXPECT_EQ(bluez.options->rowOptions.value("--adapter"), "hci12");

    // Standard error's level: info unless told; --quiet and --log-level, the last one given wins.
    EXPECT_EQ(defaults.options->logLevel, engine::LogLevel::Info);
    EXPECT_EQ(Parse({"--log-level", "debug"}).options->logLevel, engine::LogLevel::Debug);
    EXPECT_EQ(Parse({"--log-level=warning"}).options->logLevel, engine::LogLevel::Warning);
    EXPECT_EQ(Parse({"--quiet"}).options->logLevel, engine::LogLevel::Error);
    // Read with the next check, this shows that order decides and not strength: quiet then info
    // ends at Info, debug then quiet ends at Error.
    EXPECT_EQ(Parse({"--quiet", "--log-level", "info"}).options->logLevel, engine::LogLevel::Info);
    EXPECT_EQ(Parse({"--log-level", "debug", "--quiet"}).options->logLevel, engine::LogLevel::Error);

    // 8192x1 puts one side at the top of the allowed range and the other at the bottom, both
    // inclusive. Seconds, unlike frames, may be a fraction.
    const auto edge = Parse({"--size", "8192x1", "--seconds", "0.5"});
    ASSERT_TRUE(edge.options) << edge.error;
    EXPECT_EQ(edge.options->width, 8192);
    EXPECT_DOUBLE_EQ(*edge.options->seconds, 0.5);
}

// What --print-radio says, and so what run.sh starts a virtual dongle for.
TEST(CommandLine, TheRadioIsTheOneAskedForElseTheScriptedDongleElseByTheHost) {
    // The host flag is part of the case, so both answers can be checked whatever machine the test
    // runs on.
    struct Case {
        std::vector<std::string_view> args;
        bool developmentHost;
        const char* radio;
    };
    // With no arguments the flag decides: false gives loopback, true gives host. The other rows
    // set the flag against the expected answer, so '--demo' with true must still give script and
    // '--radio loopback' with true must stay loopback.
    const Case cases[] = {
        {{}, false, "loopback"},
        {{}, true, "host"},
        {{"--demo"}, true, "script"},
        {{"--scenario", "s.txt"}, false, "script"},
        {{"--radio", "host"}, false, "host"},
        {{"--radio", "loopback"}, true, "loopback"},
    };
    for (const auto& c : cases) {
        const auto parsed = Parse(c.args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(ChosenRadio(*parsed.options, c.developmentHost), c.radio);
    }
    EXPECT_TRUE(Parse({"--print-radio"}).options->printRadio);
}

// A row's option is listed once, however many rows declare it, and is taken where its row may be
// the one used (the sensors are picked by the device when --sensors is not given).
TEST(CommandLine, HelpListsEveryRowAndEachRowOptionOnce) {
    const std::string help = HelpText();
    // Options from the three tables are gathered first, so that one declared by several rows is
    // checked against the same help text each time.
    std::vector<std::span<const RowOption>> options;
    for (const RadioRow& row : RadioRows()) {
        // The newline and two spaces tie the match to the start of an indented line; a name
        // mentioned inside a sentence would not count.
        EXPECT_NE(help.find("\n  " + std::string(row.name)), std::string::npos) << row.name;
        options.push_back(row.options);
    }
    for (const OutputRow& row : OutputRows()) {
        EXPECT_NE(help.find("\n  " + std::string(row.name)), std::string::npos) << row.name;
        options.push_back(row.options);
    }
    // For sensors only the options are collected; their row names are not looked for in the help.
    for (const SensorRow& row : SensorRows()) options.push_back(row.options);
    for (const auto& rowOptions : options) {
        for (const RowOption& option : rowOptions) {
            // The trailing space ends the name, so an option can't be matched by a longer one that
            // begins the same way.
            const std::string line = "\n  " + std::string(option.name) + " ";
            const auto at = help.find(line);
            EXPECT_NE(at, std::string::npos) << option.name;
            // The second search starts one character past the first hit, so it finds only a
            // repeat. If the first search failed, npos + 1 wraps to 0 and this passes, leaving the
            // check above to report the missing option.
            EXPECT_EQ(help.find(line, at + 1), std::string::npos) << option.name;
        }
    }
    // The options come before the --sensors that permits them, so whether they fit can be judged
    // only after the whole line has been read.
    const auto unpicked = Parse({"--iio-root", "/tmp/iio", "--bus", "unix:path=/b", "--sensors", "linux"});
    ASSERT_TRUE(unpicked.options) << unpicked.error;
    EXPECT_TRUE(Parse({"--iio-root", "/tmp/iio"}).options);
    // These are not taken from the row tables, so they are listed by hand, two of them with the
    // placeholder shown for their value.
    for (const char* option : {"--frames N", "--radio KIND", "--print-radio", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace app
