/*
 * Checks how settings text turns into tunables and option values, and how bad text is refused.
 * ParseSettings fills the tunables alone, while ReadSettingsText also takes the tunables to start
 * from and the option keys to accept. Tunables come back as typed values, but options stay strings
 * until ApplySetting puts them into an Options. A result carries either a value or an error with a
 * line and a message, so tests that use the value assert it first.
 */
#include "app/Settings.h"

#include "app/CommandLine.h"
#include "app/SettingsFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace app {
namespace {

using shell::Colour;
using shell::ShellTunables;

// A round trip: a default that prints in a form the reader refuses, or that loses digits on the
// way, fails here.
TEST(Settings, ThePrintedDefaultsReadBackAsTheDefaults) {
    const auto parsed = ParseSettings(PrintDefaults());
    // An ASSERT and not an EXPECT, because the next line dereferences the value.
    ASSERT_TRUE(parsed.value) << parsed.error.line << ": " << parsed.error.message;
    EXPECT_EQ(*parsed.value, ShellTunables{});
    // With the options' keys, each at the value that stands for its default.
    const auto withOptions = ReadSettingsText(PrintDefaults(SettingOptions()), ShellTunables{}, AppOptionKeys());
    ASSERT_TRUE(withOptions) << withOptions.error.line << ": " << withOptions.error.message;
    EXPECT_EQ(withOptions.value->tunables, ShellTunables{});
    // Equal sizes show that each option's key was printed and came back. The at() below relies on
    // this, as it throws for a key that is absent.
    EXPECT_EQ(withOptions.value->options.size(), SettingOptions().size());
    Options o;
    for (const SettingOption& option : SettingOptions())
        ApplySetting(o, option, withOptions.value->options.at(std::string(option.setting.key)));
    // A default of off must leave the flag unset in rowOptions, not record it with a value that
    // means off.
    for (const char* flag : {"--kiosk", "--fullscreen", "--hide-cursor"}) EXPECT_FALSE(o.rowOptions.has(flag)) << flag;
    EXPECT_FALSE(o.demo);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(ChosenRadio(o, true), "host") << "radio = auto is the default: a development host's radio";
}

TEST(Settings, ValuesCommentsAndBothColourSpellingsAreRead) {
    const auto parsed = ParseSettings(R"(
# a comment
focus.xMin = -3.5        # narrower
  focus.xMax=3.5
eyes.turnSpeed = 8
colour.background = #102030FF
colour.highlight = 1 2 3 4 # trailing comment
audio.sources = 5
link.store = https://store.zelto.example/face#latest
support.contact = help@zelto.example
font.file =
preview.requiredClicks = 3
preview.eyeColours = 255 0 0 255, #00FF0080,#0000FFFF  # red, half-clear green, blue
)");
    ASSERT_TRUE(parsed.value) << parsed.error.line << ": " << parsed.error.message;
    // What the file does not name keeps its default (font.file's is empty too).
    ShellTunables expected;
    expected.face.xClampMin = -3.5f;
    expected.face.xClampMax = 3.5f;
    expected.eyeTurnSpeed = 8;
    // The # after the equals sign belongs to the colour here. In this text each # that opens a
    // comment has a space after it, and those that belong to a value do not. The digits go in
    // pairs: 10, 20, 30 and FF for alpha.
    expected.backgroundColour = {0x10, 0x20, 0x30, 0xFF};
    expected.highlightColour = {1, 2, 3, 4};
    expected.face.audioSourceCount = 5;
    // The # inside the link is kept, so the value is not cut short at "face".
    expected.storeLink = "https://store.zelto.example/face#latest";
    expected.supportContact = "help@zelto.example";
    expected.requiredClicks = 3;
    // Mixed spellings in one list, with and without a space after the comma. The 80 in #00FF0080
    // is hexadecimal, an alpha of 128.
    expected.eyeColours = {{255, 0, 0, 255}, {0, 255, 0, 0x80}, {0, 0, 255, 255}};
    // Comparing the whole struct also catches a key that changes a field it should not touch.
    EXPECT_EQ(*parsed.value, expected);
}

// Files saved by other editors: a byte-order mark, Windows or old Mac line ends, no last newline.
TEST(Settings, EveryLineEndAndAByteOrderMarkReadTheSame) {
    // The mark is a separate literal because a hex escape takes every hex digit after it, and the
    // "e" of "eyes" is one. The last text mixes CRLF and lone CR, so line ends can't be settled
    // once for a whole file.
    for (const char* text : {"\xEF\xBB\xBF" "eyes.turnSpeed = 8\naudio.sources = 5\n", "eyes.turnSpeed = 8\r\naudio.sources = 5\r\n",
                             "eyes.turnSpeed = 8\raudio.sources = 5", "# c\r\neyes.turnSpeed = 8\raudio.sources = 5\r\n"}) {
        const auto parsed = ParseSettings(text);
        ASSERT_TRUE(parsed.value) << parsed.error.line << ": " << parsed.error.message;
        EXPECT_EQ(parsed.value->eyeTurnSpeed, 8);
        EXPECT_EQ(parsed.value->face.audioSourceCount, 5);
    }
    const auto late = ParseSettings("eyes.turnSpeed = 8\rnope");
    EXPECT_EQ(late.error.line, 2) << "a lone CR ends a line, so the fault is on the second";
}

// What a robot keeps from run to run: its options' values as written, for the options to take;
// empty is the default, and a flag takes on and off in their other spellings too.
TEST(Settings, AnOptionsKeyGivesItsValueAsWritten) {
    const auto parsed = ReadSettingsText(R"(
radio = bluez
radio.adapter =
window.rotate = 270   # the panel hangs on its side
window.kiosk = yes
window.fullscreen = 0
start.demo = off
audio.volume = 0.25
)",
                                         ShellTunables{}, AppOptionKeys());
    ASSERT_TRUE(parsed) << parsed.error.line << ": " << parsed.error.message;
    // Values lose the spaces and the comment around them but are not normalised: "yes" and "0"
    // stay as typed. The empty radio.adapter is still an entry, not a missing one.
    const std::map<std::string, std::string, std::less<>> expected = {{"radio", "bluez"},         {"radio.adapter", ""},
                                                                      {"window.rotate", "270"},   {"window.kiosk", "yes"},
                                                                      {"window.fullscreen", "0"}, {"start.demo", "off"}};
    EXPECT_EQ(parsed.value->options, expected);
    // Exact comparison works because 0.25 has an exact binary form. The volume is a tunable, so it
    // is absent from the options map above.
    EXPECT_EQ(parsed.value->tunables.volume, 0.25f);
    // The six options plus audio.volume: keys covers both kinds.
    EXPECT_EQ(parsed.value->keys.size(), 7u);
    // Read over other tunables, a file keeps what it does not name.
    ShellTunables over;
    // Must differ from the default, or the check below could not tell a kept value from a reset
    // one.
    over.eyeTurnSpeed = 9;
    const auto layered = ReadSettingsText("audio.volume = 0.5", over, AppOptionKeys());
    ASSERT_TRUE(layered);
    EXPECT_EQ(layered.value->tunables.eyeTurnSpeed, 9);
    EXPECT_EQ(layered.value->tunables.volume, 0.5f);
}

TEST(Settings, ABadFileIsRefusedNamingTheLineAndTheKey) {
    struct Case {
        const char* text;
        // Counted from 1, blank lines included. 0 marks a fault in how two tunables fit together,
        // such as a minimum of 4 with a maximum of 2, which is pinned to no single line.
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"focus.speed 2", 1, "expected 'key = value', got 'focus.speed 2'"},
        {"= 2", 1, "a key is missing before '='"},
        {"\nfocus.sped = 2", 2, "unknown key 'focus.sped'"},
        {"focus.speed = fast", 1, "focus.speed needs a number from 0.001 to 1000, not 'fast'"},
        {"focus.speed = 0", 1, "focus.speed needs a number from 0.001 to 1000, not '0'"},
        {"focus.speed = nan", 1, "focus.speed needs a number from 0.001 to 1000, not 'nan'"},
        {"focus.speed =", 1, "focus.speed needs a number from 0.001 to 1000, not ''"},
        {"audio.sources = 2.5", 1, "audio.sources needs a whole number from 1 to 16, not '2.5'"},
        {"audio.sources = 0", 1, "audio.sources needs a whole number from 1 to 16, not '0'"},
        {"audio.volume = 2", 1, "audio.volume needs a number from 0 to 1, not '2'"},
        {"colour.background = 1 2 3", 1,
         "colour.background needs a colour as 'R G B A' (0-255 each) or '#RRGGBBAA', not '1 2 3'"},
        {"colour.background = 1 2 3 256", 1,
         "colour.background needs a colour as 'R G B A' (0-255 each) or '#RRGGBBAA', not '1 2 3 256'"},
        {"colour.highlight = #12345", 1,
         "colour.highlight needs a colour as 'R G B A' (0-255 each) or '#RRGGBBAA', not '#12345'"},
        {"colour.highlight = #1234567G", 1,
         "colour.highlight needs a colour as 'R G B A' (0-255 each) or '#RRGGBBAA', not '#1234567G'"},
        {"support.contact = a\x01"
         "b",
         1, "support.contact may not hold control characters"},
        {"eyes.turnSpeed = 2\n\neyes.turnSpeed = 3", 3, "eyes.turnSpeed is given twice (first on line 1)"},
        {"focus.xMin = 4\nfocus.xMax = 2", 0, "focus.xMin (4) is above focus.xMax (2)"},
        {"focus.yMin = 4\nfocus.yMax = -2", 0, "focus.yMin (4) is above focus.yMax (-2)"},
        {"preview.requiredClicks = 0", 1, "preview.requiredClicks needs a whole number from 1 to 100, not '0'"},
        {"preview.eyeColours = 1 2 3 4,", 1,
         "preview.eyeColours needs 1 to 32 colours as 'R G B A' or '#RRGGBBAA', separated by commas, not '1 2 3 4,'"},
        {"preview.eyeColours =", 1,
         "preview.eyeColours needs 1 to 32 colours as 'R G B A' or '#RRGGBBAA', separated by commas, not ''"},
        // The options' keys: checked as their options are, the message naming the key.
        {"window.rotate = 45", 1, "window.rotate needs 0, 90, 180 or 270, not '45'"},
        {"window.kiosk = maybe", 1, "window.kiosk needs on or off, not 'maybe'"},
        {"window.fullscreen =", 1, "window.fullscreen needs on or off, not ''"},
        {"window.size = 640", 1, "window.size needs WIDTHxHEIGHT in pixels, like 1280x720, not '640'"},
        {"radio = nonesuch", 1, "radio needs auto, loopback, host, bluez or script:FILE, not 'nonesuch'"},
        {"radio = script:a.txt", 1,
         "radio needs auto, loopback, host or bluez (a scenario is --scenario's), not 'script:a.txt'"},
        {"radio.adapter = ../hci0", 1, "radio.adapter needs an adapter name like hci0, not '../hci0'"},
        {"fps = 500", 1, "fps needs a whole number from 1 to 240, not '500'"},
        {"log.level = loud", 1, "log.level needs error, warning, info or debug, not 'loud'"},
        {"sensors = iio", 1, "sensors needs linux, sdl or headless, not 'iio'"},
        {"radio = host\nradio = bluez", 2, "radio is given twice (first on line 1)"},
        {"start.demo = on\nfps = 20\nradio = bluez", 3, "start.demo plays the demo dongle; it does not go with radio bluez"},
        {"--rotate = 90", 1, "unknown key '--rotate'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The option keys are passed for every case, so "--rotate" is refused because a flag's
        // spelling is not a key, not because options are off.
        const auto parsed = ReadSettingsText(c.text, ShellTunables{}, AppOptionKeys());
        // A refused text gives no value at all, not even the settings read before the fault.
        EXPECT_FALSE(parsed.value);
        EXPECT_EQ(parsed.error.line, c.line);
        // The full wording is compared, so a changed range or phrase in a message needs its row in
        // the table changed too.
        EXPECT_EQ(parsed.error.message, c.message);
    }
}

}  // namespace
}  // namespace app
