/*
 * Feeds settings text to ParseSettings and checks the outcome: a full ShellTunables when the text
 * is good, or an error with a line number and a message when it is not. Good text is compared as a
 * whole struct, built from the defaults plus the values the text names, so a key stored in the
 * wrong field shows up as well. Bad text is held to the exact line and wording.
 */
#include "app/Settings.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using shell::Colour;
using shell::ShellTunables;

// Ties the printer to the reader: a default printed with too few digits, under a key the reader
// does not know, or outside the range it accepts would fail here.
TEST(Settings, ThePrintedDefaultsReadBackAsTheDefaults) {
    const auto parsed = ParseSettings(PrintDefaults());
    ASSERT_TRUE(parsed.value) << parsed.error.line << ": " << parsed.error.message;
    EXPECT_EQ(*parsed.value, ShellTunables{});
}

// A '#' does not start a comment everywhere. It is kept at the start of a colour and inside
// 'face#latest', and dropped with the rest of the line in '4 # trailing comment'. Spaces before a
// key or around '=' do not matter, and the blank first line is skipped.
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
    // The hex digits go in pairs, in the order red, green, blue, alpha.
    expected.backgroundColour = {0x10, 0x20, 0x30, 0xFF};
    expected.highlightColour = {1, 2, 3, 4};
    expected.face.audioSourceCount = 5;
    expected.storeLink = "https://store.zelto.example/face#latest";
    expected.supportContact = "help@zelto.example";
    expected.requiredClicks = 3;
    // The list replaces the default colours rather than adding to them. Its three entries mix both
    // spellings, and the 80 in '#00FF0080' is the alpha, 128 of 255.
    expected.eyeColours = {{255, 0, 0, 255}, {0, 255, 0, 0x80}, {0, 0, 255, 255}};
    EXPECT_EQ(*parsed.value, expected);
}

// Files saved by other editors: a byte-order mark, Windows or old Mac line ends, no last newline.
TEST(Settings, EveryLineEndAndAByteOrderMarkReadTheSame) {
    // The mark's literal is closed before 'eyes' because a \x escape takes in all the hex digits
    // after it, and 'e' is one. The last text mixes CR LF and lone CR in one file.
    for (const char* text : {"\xEF\xBB\xBF" "eyes.turnSpeed = 8\naudio.sources = 5\n", "eyes.turnSpeed = 8\r\naudio.sources = 5\r\n",
                             "eyes.turnSpeed = 8\raudio.sources = 5", "# c\r\neyes.turnSpeed = 8\raudio.sources = 5\r\n"}) {
        const auto parsed = ParseSettings(text);
        ASSERT_TRUE(parsed.value) << parsed.error.line << ": " << parsed.error.message;
        EXPECT_EQ(parsed.value->eyeTurnSpeed, 8);
        // The second key shows that the first line really ended; otherwise its text would have
        // become part of the first value.
        EXPECT_EQ(parsed.value->face.audioSourceCount, 5);
    }
    const auto late = ParseSettings("eyes.turnSpeed = 8\rnope");
    EXPECT_EQ(late.error.line, 2) << "a lone CR ends a line, so the fault is on the second";
}

TEST(Settings, ABadFileIsRefusedNamingTheLineAndTheKey) {
    struct Case {
        const char* text;
        // Counted from 1, blank lines included. It is 0 when the fault lies between two keys and
        // so belongs to no single line.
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
        {"support.contact = a\x01" "b", 1, "support.contact may not hold control characters"},
        {"eyes.turnSpeed = 2\n\neyes.turnSpeed = 3", 3, "eyes.turnSpeed is given twice (first on line 1)"},
        {"focus.xMin = 4\nfocus.xMax = 2", 0, "focus.xMin (4) is above focus.xMax (2)"},
        {"focus.yMin = 4\nfocus.yMax = -2", 0, "focus.yMin (4) is above focus.yMax (-2)"},
        {"preview.requiredClicks = 0", 1, "preview.requiredClicks needs a whole number from 1 to 100, not '0'"},
        {"preview.eyeColours = 1 2 3 4,", 1,
         "preview.eyeColours needs 1 to 32 colours as 'R G B A' or '#RRGGBBAA', separated by commas, not '1 2 3 4,'"},
        {"preview.eyeColours =", 1,
         "preview.eyeColours needs 1 to 32 colours as 'R G B A' or '#RRGGBBAA', separated by commas, not ''"},
    };
    for (const auto& c : cases) {
        // Adds the row's text to any failure below, since the checks themselves do not say which
        // row they belong to.
        SCOPED_TRACE(c.text);
        const auto parsed = ParseSettings(c.text);
        EXPECT_FALSE(parsed.value);
        EXPECT_EQ(parsed.error.line, c.line);
        EXPECT_EQ(parsed.error.message, c.message);
    }
}

}  // namespace
}  // namespace app
