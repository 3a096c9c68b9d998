/*
 * Checks the parser that turns the JSON text of an animation clip into a clip or an error message.
 * A result has either a clip and an empty error, or a null clip and one message with file name,
 * line and column. Most tests are tables of malformed texts compared with the whole message, so
 * wording and columns are part of what is fixed here. ClipWith wraps track texts in an otherwise
 * valid clip, which keeps the columns of faults inside a track predictable.
 */
#include "engine/ClipFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::ParseClip;

TEST(ClipFormat, ReadsAClip) {
    const auto r = ParseClip(R"({
  "name": "anim_test",
  "length": 1.5,
  "tracks": [
    {"node": "RightEye/UpperLid", "keys": [[0, 0, 0, 0, 1], [1.5, 0.5, 0, 0, 0.8660254]]},
    {"node": "LeftEye/Eyeball", "keys": [[0.25, 0, 0, 0, 1e0]]}
  ]
})",
                             "Clips/anim_test.json");
    // Must stop the test on an error: the lines below dereference the clip, which is null then.
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_NE(r.clip, nullptr);
    EXPECT_EQ(r.clip->name, "anim_test");
    EXPECT_FLOAT_EQ(r.clip->length, 1.5f);
    ASSERT_EQ(r.clip->tracks.size(), 2u);
    const auto& upper = r.clip->tracks[0];
    EXPECT_EQ(upper.node, "RightEye/UpperLid");
    ASSERT_EQ(upper.keys.size(), 2u);
    EXPECT_FLOAT_EQ(upper.keys[1].time, 1.5f);
    EXPECT_FLOAT_EQ(upper.keys[1].rotation.x, 0.5f);
    // The key passes as a unit rotation: 0.5 squared plus 0.8660254 squared is 0.25 + 0.75 = 1.
    EXPECT_FLOAT_EQ(upper.keys[1].rotation.w, 0.8660254f);
    EXPECT_FLOAT_EQ(r.clip->tracks[1].keys[0].time, 0.25f);
}

TEST(ClipFormat, NearUnitRotationsAreNormalisedAndEscapesDecoded) {
    // The leading byte-order mark is skipped, the escapes become the two UTF-8 bytes of U+00E9 and
    // a plain slash, and a length of 0 is valid with its one key at time 0. The rotation's length
    // of 1.0009 is near enough to 1 to be accepted and scaled to 1.
    const auto r = ParseClip("\xEF\xBB\xBF{\"name\":\"a\\u00e9\\/b\",\"length\":0,"
                             "\"tracks\":[{\"node\":\"n\",\"keys\":[[0,0,0,0,1.0009]]}]}",
                             "x.json");
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.clip->name, "a\xC3\xA9/b");
    EXPECT_FLOAT_EQ(r.clip->tracks[0].keys[0].rotation.w, 1.0f);
}

// A faulty text with the message it must give; used by the three tables below.
struct Malformed {
    const char* label;
    std::string text;
    std::string message;  // the whole error, file and position included
};

// A smallest valid track, 33 characters long; the columns expected for texts that follow it depend
// on that length.
const std::string kTrack = R"({"node":"n","keys":[[0,0,0,0,1]]})";

// With the default length the value of 'length' stands at column 22, the '[' of 'tracks' at 33 and
// the first track at 34. Changing the text before them shifts the expected columns in the tables.
// The length is pasted in as text, so a case can pass a number no float could hold.
std::string ClipWith(const std::string& tracks, const std::string& length = "1") {
    return R"({"name":"c","length":)" + length + R"(,"tracks":[)" + tracks + "]}";
}

TEST(ClipFormat, MalformedFilesNameTheFileThePlaceAndTheFault) {
    // Columns count from 1 and point at the offending value, or at the start of the object that
    // lacks a member. In the case of the same node twice, the first track fills columns 34 to 66,
    // the comma is 67, the second track starts at 68 and its node name at 76. Key times must rise
    // strictly, so two keys at 0.5 s are refused. A hundred open brackets fail at column 33, so 32
    // levels are still accepted, and the depth is reported before the missing ends.
    const std::vector<Malformed> cases = {
        {"empty", "", "f.json: line 1, column 1: the file is empty"},
        {"not an object", "[]", "f.json: line 1, column 1: the clip must be an object, not an array"},
        {"trailing comma", "{\"name\":\"c\",\n}", "f.json: line 2, column 1: a trailing comma before '}'"},
        {"comment", "{\n  // hi\n}", "f.json: line 2, column 3: expected a member name in double quotes, found '/'"},
        {"missing colon", "{\"name\" \"c\"}", "f.json: line 1, column 9: expected ':' after a member name, found '\"'"},
        {"missing comma", "{\"name\":\"c\" \"length\":1}",
         "f.json: line 1, column 13: expected ',' or '}' after an object member, found '\"'"},
        {"unclosed object", "{\"name\":\"c\"", "f.json: line 1, column 1: an object that starts here is never closed"},
        {"unclosed string", "{\"name\":\"c", "f.json: line 1, column 9: a string that starts here is never closed"},
        {"raw line break in string", "{\"name\":\"c\nd\"}",
         "f.json: line 1, column 11: a control character (byte 0x0A) inside a string"},
        {"bad escape", R"({"name":"\q"})", "f.json: line 1, column 12: unknown escape \\q"},
        {"leading zero", R"({"length":01})", "f.json: line 1, column 12: numbers do not start with 0 followed by more digits"},
        {"bare dot", R"({"length":1.})", "f.json: line 1, column 13: a number needs a digit after '.'"},
        {"NaN", R"({"length":NaN})", "f.json: line 1, column 11: expected a value, found 'N'"},
        {"huge number", R"({"length":1e999})", "f.json: line 1, column 11: number 1e999 is out of range"},
        {"text after the clip", ClipWith(kTrack) + " x",
         "f.json: line 1, column " + std::to_string(ClipWith(kTrack).size() + 2) +
             ": unexpected 'x' after the end of the top-level value"},
        {"duplicate member", R"({"name":"c","name":"d"})", "f.json: line 1, column 13: member 'name' appears twice"},
        {"unknown member", R"({"name":"c","lenght":1})",
         "f.json: line 1, column 22: the clip has an unknown member 'lenght' (expected name, length, tracks)"},
        {"missing member", R"({"name":"c","length":1})", "f.json: line 1, column 1: the clip lacks the member 'tracks'"},
        {"name not a string", R"({"name":3,"length":1,"tracks":[]})",
         "f.json: line 1, column 9: 'name' must be a string, not a number"},
        {"empty name", R"({"name":"","length":1,"tracks":[]})", "f.json: line 1, column 9: 'name' must not be empty"},
        {"negative length", ClipWith(kTrack, "-1"), "f.json: line 1, column 22: 'length' must not be negative"},
        {"no tracks", ClipWith(""), "f.json: line 1, column 33: 'tracks' must hold at least one track"},
        {"track without keys", ClipWith(R"({"node":"n"})"),
         "f.json: line 1, column 34: track 1 lacks the member 'keys'"},
        {"empty keys", ClipWith(R"({"node":"n","keys":[]})"), "f.json: line 1, column 53: track 'n' has no keys"},
        {"same node twice", ClipWith(kTrack + "," + kTrack), "f.json: line 1, column 76: node 'n' has a second track"},
        {"short key", ClipWith(R"({"node":"n","keys":[[0,0,0,1]]})"),
         "f.json: line 1, column 54: key 1 of track 'n' has 4 numbers; a key is [time, x, y, z, w]"},
        {"key entry not a number", ClipWith(R"({"node":"n","keys":[[0,0,0,"0",1]]})"),
         "f.json: line 1, column 61: every entry of key 1 of track 'n' must be a number, not a string"},
        {"times not rising", ClipWith(R"({"node":"n","keys":[[0.5,0,0,0,1],[0.5,0,0,0,1]]})"),
         "f.json: line 1, column 69: key 2 of track 'n' at 0.5 s does not come after the key before it"},
        {"key past the length", ClipWith(R"({"node":"n","keys":[[2,0,0,0,1]]})"),
         "f.json: line 1, column 55: key 1 of track 'n' at 2 s is past the clip's length of 1 s"},
        {"not a unit rotation", ClipWith(R"({"node":"n","keys":[[0,0,0,0,0.5]]})"),
         "f.json: line 1, column 57: key 1 of track 'n' is not a unit rotation (its length is 0.5)"},
        {"zero rotation", ClipWith(R"({"node":"n","keys":[[0,0,0,0,0]]})"),
         "f.json: line 1, column 57: key 1 of track 'n' is not a unit rotation (its length is 0)"},
        {"nested too deeply", std::string(100, '['), "f.json: line 1, column 33: nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto r = ParseClip(c.text, "f.json");
        // No partly read clip may come back along with an error.
        EXPECT_EQ(r.clip, nullptr);
        EXPECT_EQ(r.error, c.message);
    }
}

// Faults found after the parser has read past them or stopped inside a token are still placed
// where they are: after an escaped quote, behind a byte the number parser looked ahead at, on
// later lines with CRLF line ends.
TEST(ClipFormat, FaultsAreNamedWhereTheyAreWhereverTheParserStopped) {
    const std::vector<Malformed> cases = {
        {"CRLF lines", "{\r\n  \"name\": \"c\",\r\n  \"tracks\": [" + kTrack + ",]\r\n}",
         "f.json: line 3, column 48: a trailing comma before ']'"},
        {"duplicate after escaped quotes", R"({"name":"a\"b\\","name":1})", "f.json: line 1, column 18: member 'name' appears twice"},
        {"duplicate in a nested object", R"({"x":[1,{"y":null,"y":true}]})", "f.json: line 1, column 19: member 'y' appears twice"},
        {"a number ended by a sign", R"({"length":1-})", "f.json: line 1, column 12: expected ',' or '}' after an object member, found '-'"},
        {"zero, a space, a digit", R"({"length":0 1})", "f.json: line 1, column 13: expected ',' or '}' after an object member, found '1'"},
        {"minus alone", R"({"length":-})", "f.json: line 1, column 12: a number needs a digit here"},
        {"bare exponent", R"({"length":1e})", "f.json: line 1, column 13: a number needs a digit in its exponent"},
        {"too small to tell from 0", R"({"length":1e-999})", "f.json: line 1, column 11: number 1e-999 is out of range"},
        {"misspelt literal", R"({"a":[true,nul]})", "f.json: line 1, column 12: expected a value, found 'n'"},
        {"lone low surrogate", R"({"name":"\udc00"})", "f.json: line 1, column 16: a low surrogate escape without a high one before it"},
        {"second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF{}", "f.json: line 1, column 1: expected a value, found byte 0xEF"},
        {"only space after the mark", "\xEF\xBB\xBF  \n ", "f.json: line 2, column 2: the file is empty"},
        {"not UTF-8", "{\"name\":\"\xFF\"}",
         "f.json: line 1, column 10: syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto r = ParseClip(c.text, "f.json");
        EXPECT_EQ(r.clip, nullptr);
        EXPECT_EQ(r.error, c.message);
    }
}

// Lengths and times are floats: a number beyond the float range is refused before it is
// converted (the conversion itself would be undefined).
TEST(ClipFormat, NumbersBeyondTheFloatRangeAreRefusedBeforeConversion) {
    // The largest float is about 3.4028e38, so 3.5e38 is just too long, though a double holds it
    // easily. The sign is checked before the size, so -1e300 is called negative. A key time is
    // compared with the clip's length, so 1e300 is simply past the end. Squaring 1e300 overflows
    // even a double, which is why the rotation's length reads inf.
    const std::vector<Malformed> cases = {
        {"length 1e300", ClipWith(kTrack, "1e300"), "f.json: line 1, column 22: 'length' of 1e+300 s is too long"},
        {"length just past the largest float", ClipWith(kTrack, "3.5e38"),
         "f.json: line 1, column 22: 'length' of 3.5e+38 s is too long"},
        {"length -1e300", ClipWith(kTrack, "-1e300"), "f.json: line 1, column 22: 'length' must not be negative"},
        {"key time 1e300", ClipWith(R"({"node":"n","keys":[[1e300,0,0,0,1]]})"),
         "f.json: line 1, column 55: key 1 of track 'n' at 1e+300 s is past the clip's length of 1 s"},
        {"rotation component 1e300", ClipWith(R"({"node":"n","keys":[[0,1e300,0,0,1]]})"),
         "f.json: line 1, column 57: key 1 of track 'n' is not a unit rotation (its length is inf)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto r = ParseClip(c.text, "f.json");
        EXPECT_EQ(r.clip, nullptr);
        EXPECT_EQ(r.error, c.message);
    }
    // The other side of the limit: a length of 3.4e38 still fits a float and is accepted, with a
    // key at 3e38 inside it.
    const auto largest = ParseClip(ClipWith(R"({"node":"n","keys":[[3e38,0,0,0,1]]})", "3.4e38"), "f.json");
    ASSERT_TRUE(largest.error.empty()) << largest.error;
    EXPECT_FLOAT_EQ(largest.clip->length, 3.4e38f);
}

// Every cut-short file is refused with a message; under the address sanitizer this also shows
// that the reader never looks past the end of its text.
TEST(ClipFormat, EveryTruncationIsRefused) {
    const std::string whole = ClipWith(R"({"node":"a\u00e9","keys":[[0,0,0,0,1],[0.5,-1e-1,0,0,0.99498744]]})");
    // The full text must parse, or the refusals below would prove nothing about the cuts.
    ASSERT_TRUE(ParseClip(whole, "f.json").error.empty());
    // Stops before the full size. The clip's closing brace is the last character, so each shorter
    // prefix, the empty one included, is incomplete.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        // A copy of just n bytes: a view into the whole text would have readable bytes right after
        // the cut, and reading too far would go unnoticed.
        const std::vector<char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));  // no terminator
        const auto r = ParseClip(std::string_view(cut.data(), cut.size()), "f.json");
        EXPECT_EQ(r.clip, nullptr) << n;
        // rfind with start 0 can match only at the beginning, so this asks whether the message
        // starts that way. The text has no line break, so the line is 1 for every cut.
        EXPECT_EQ(r.error.rfind("f.json: line 1, column ", 0), 0u) << n << ": " << r.error;
    }
}

}  // namespace
