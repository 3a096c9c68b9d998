#include "engine/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// Copies the lines out as strings and checks the numbering on the way: numbers start at 1 and
// empty lines count, so a line's number is one more than the lines already collected.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> out;
    TextLines lines(text);
    TextLine line;
    while (lines.Next(line)) {
        EXPECT_EQ(line.number, static_cast<int>(out.size()) + 1);
        out.emplace_back(line.text);
    }
    return out;
}

TEST(TextLines, EveryLineEndAndAByteOrderMarkAreRead) {
    using V = std::vector<std::string>;
    struct Case {
        std::string_view text;
        V lines;
    };
    // The mark is a literal of its own where a letter follows, because a hex escape takes in the
    // hex digits after it: "\xBFa" would be read as one escape.
    const Case cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},                        // no line end after the last line
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},                      // CR only
        {"a\r\rb", {"a", "", "b"}},                  // two CRs are two line ends
        {"a\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"\xEF\xBB\xBF" "a\nb", {"a", "b"}},         // the mark is not part of the first line
        {"\xEF\xBB\xBF", {}},
        {"a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},  // only at the very start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(Lines(c.text), c.lines);
    }
}

TEST(TextLines, CommentsTrimmingKeyValueAndTokens) {
    EXPECT_EQ(Trim(" \t a b \t"), "a b");
    EXPECT_EQ(WithoutComment("at 1 ping # hello"), "at 1 ping ");
    EXPECT_EQ(WithoutComment("no comment"), "no comment");

    struct Trailing {
        std::string_view value, kept;
    };
    // A # starts a comment here when a blank stands before it and no comma has left the list open.
    // The blanks before the comment are dropped with it.
    const Trailing trailing[] = {
        {"0.5 # half", "0.5"},
        {"0.5\t# half", "0.5"},
        {"#FF0000FF", "#FF0000FF"},                        // a colour, not a comment
        {"https://x.test/a#b  # the page", "https://x.test/a#b"},
        {"#FF0000FF, #00FF00FF # two", "#FF0000FF, #00FF00FF"},  // after a comma the list goes on
        {"#FF0000FF,   #00FF00FF", "#FF0000FF,   #00FF00FF"},
        {"", ""},
    };
    for (const auto& t : trailing) EXPECT_EQ(WithoutTrailingComment(t.value), t.kept) << t.value;

    // The first = divides key from value, so a later one stays in the value.
    const auto kv = SplitKeyValue("  audio.volume =  0.5 = x ");
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->first, "audio.volume");
    EXPECT_EQ(kv->second, "0.5 = x");
    EXPECT_FALSE(SplitKeyValue("audio.volume 0.5"));

    EXPECT_EQ(Tokens(" at\t1  ping "), (std::vector<std::string_view>{"at", "1", "ping"}));
    EXPECT_TRUE(Tokens(" \t ").empty());
}

TEST(TextLines, NumbersAreWholeTokensInTheirRange) {
    struct Real {
        std::string_view token;
        std::optional<double> value;
    };
    // Both bounds belong to the range, so 0 and 10 parse and 11 does not. The token has to be used
    // up whole, so a leading blank or a trailing letter fails.
    const Real reals[] = {
        {"1.5", 1.5}, {"0", 0.0}, {"10", 10.0}, {"-1", std::nullopt}, {"11", std::nullopt},
        {"1.5s", std::nullopt}, {"", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1e300", std::nullopt}, {" 1", std::nullopt},
    };
    for (const auto& r : reals) EXPECT_EQ(ParseReal(r.token, 0, 10), r.value) << r.token;

    struct Integer {
        std::string_view token;
        bool hex;
        std::optional<std::int64_t> value;
    };
    // The twenty-digit token is beyond std::int64_t, so overflow has to give no value instead of a
    // wrapped one. The flag admits the 0x prefix: 0x1F is 16 + 15 = 31.
    const Integer integers[] = {
        {"255", false, 255}, {"256", false, std::nullopt}, {"0x1F", true, 31}, {"0X1f", true, 31},
        {"0x1F", false, std::nullopt}, {"0x", true, std::nullopt}, {"1.0", false, std::nullopt},
        {"-1", false, std::nullopt}, {"99999999999999999999", false, std::nullopt}, {"", false, std::nullopt},
    };
    for (const auto& i : integers) EXPECT_EQ(ParseInteger(i.token, 0, 255, i.hex), i.value) << i.token;
}

TEST(TextLines, FaultsAreOneLineWhateverThePathOrTextHolds) {
    struct Case {
        std::string_view source;
        TextError error;
        std::string line;
    };
    // A line of 0 leaves the number out. The path with a zero byte is given its length, 10,
    // because a string_view made from the bare literal would end before that byte. Control
    // characters put a path in quotes, while in a message they are escaped without quotes.
    const Case cases[] = {
        {"show.txt", {3, "unknown step 'x'"}, "show.txt:3: unknown step 'x'"},
        {"show.txt", {0, "empty"}, "show.txt: empty"},
        {"a\nb.txt", {1, "bad"}, "\"a\\nb.txt\":1: bad"},
        {std::string_view("a\0b\x1B\"\\.txt", 10), {1, "bad"}, "\"a\\x00b\\x1B\\\"\\\\.txt\":1: bad"},
        {"dir with space/ü.txt", {2, "bad"}, "dir with space/ü.txt:2: bad"},  // printable: as it is
        {"s.txt", {1, "unknown step '\x1B[31m'"}, "s.txt:1: unknown step '\\x1B[31m'"},
    };
    for (const auto& c : cases) {
        const std::string line = FormatTextError(c.source, c.error);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
}

TEST(TextLines, ValuesFromOutsideAreQuotedPrintableAndBounded) {
    const std::string huge(3'000'000, 'a');
    const std::string longPath = "/" + std::string(kMaxQuotedBytes + 50, 'p');
    struct Case {
        const char* what;
        std::string got, expected;
    };
    const Case cases[] = {
        {"a word", Quoted("sync"), "'sync'"},
        {"escapes and a NUL", Quoted(std::string("\x1B[2J\nError: x\0y", 15)), "'\\x1B[2J\\nError: x\\x00y'"},
        {"a huge value", Quoted(huge), "'" + std::string(kMaxQuotedBytes, 'a') + "...' (3000000 bytes)"},
        // A cut never ends inside a character.
        {"a cut character", Quoted(std::string(kMaxQuotedBytes - 1, 'a') + "\xC3\xB6" + std::string(10, 'b')),
         "'" + std::string(kMaxQuotedBytes - 1, 'a') + "...' (211 bytes)"},
        {"a long path", PrintablePath(longPath), longPath.substr(0, kMaxQuotedBytes) + "... (251 bytes)"},
        {"a line", OneLine("Zelto\rError: forged"), "Zelto\\rError: forged"},
        {"a huge line", OneLine(huge), std::string(kMaxLineBytes, 'a') + "... (3000000 bytes in all)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

}  // namespace
}  // namespace engine
