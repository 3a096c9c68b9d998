#pragma once
// The pieces every reader of a small text file shares (settings, scenarios, input scripts): lines
// with any of the three line ends, a UTF-8 byte-order mark skipped, comments, trimming, tokens,
// numbers in a range, and the "FILE:LINE: message" form of a fault.
//
// A reader walks the lines, takes each apart with these pieces and stops at the first fault,
// giving it back in a TextParse. Nothing here throws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// The first fault of a text: where it is and what is wrong, in words a user can act on.
struct TextError {
    int line = 0;             // 1-based; 0 for the text as a whole
    std::string message;
};

// What a reader gives back: the value when the whole text is good, the first fault otherwise.
template <class T>
struct TextParse {
    std::optional<T> value;
    TextError error;

    explicit operator bool() const { return value.has_value(); }
    static TextParse Fail(int line, std::string message) { return {std::nullopt, {line, std::move(message)}}; }
};

// One line of a text, without its line end.
struct TextLine {
    int number = 0;           // 1-based
    std::string_view text;
};

// The lines of a text, in order. "\n", "\r\n" and a lone "\r" each end a line; a text that does
// not end with a line end still has its last line; a leading UTF-8 byte-order mark is not part
// of the first line.
class TextLines {
public:
    explicit TextLines(std::string_view text);
    bool Next(TextLine& line);  // false after the last line

private:
    std::string_view rest_;
    int number_ = 0;
    bool done_ = false;
};

// Without blanks (spaces and tabs) at either end.
std::string_view Trim(std::string_view s);

// The line up to its first '#': for formats where '#' never belongs to a value.
std::string_view WithoutComment(std::string_view line);

// A value up to its trailing comment, trimmed: a '#' after a blank starts a comment, unless the
// text before the blanks ends with a comma (a list whose next item is a "#RRGGBB" colour, say).
// A '#' straight after other text belongs to the value (colours, links with fragments).
std::string_view WithoutTrailingComment(std::string_view value);

// "key = value" split at its first '=', both sides trimmed; nullopt without an '='.
std::optional<std::pair<std::string_view, std::string_view>> SplitKeyValue(std::string_view line);

// The blank-separated words of a line.
std::vector<std::string_view> Tokens(std::string_view line);

// A whole token as a number from low to high (decimal, no trailing text; not NaN or infinite).
std::optional<double> ParseReal(std::string_view token, double low, double high);
// A whole token as an integer from low to high; with allowHex, "0x" or "0X" makes it hex.
std::optional<std::int64_t> ParseInteger(std::string_view token, std::int64_t low, std::int64_t high,
                                         bool allowHex = false);

// How much of a value from outside a message quotes, and how long a whole message line gets:
// a value of megabytes must not make a line of megabytes.
inline constexpr std::size_t kMaxQuotedBytes = 200;
inline constexpr std::size_t kMaxLineBytes = 2048;

// A word in a message: 'word', printable (as Printable below); past kMaxQuotedBytes only its
// start, "'start...' (N bytes)".
std::string Quoted(std::string_view word);

// The text with every control byte written out (\n, \r, \t, \xHH), so that what a file holds
// cannot split a one-line message or send a terminal its escapes.
std::string Printable(std::string_view text);
bool HasControl(std::string_view text);

// A message as one line may carry it: printable, and past kMaxLineBytes cut (at a character's
// start) with "... (N bytes in all)".
std::string OneLine(std::string_view text);

// A path as it may stand in a one-line message: as it is when every byte is printable, otherwise
// in double quotes with control bytes, quotes and backslashes escaped (\n, \r, \t, \", \\, \xHH),
// so that a crafted name can neither split the line nor hide part of itself. Past
// kMaxQuotedBytes only its start is given, as Quoted gives it.
std::string PrintablePath(std::string_view path);

// "FILE:LINE: message", or "FILE: message" for a fault of the whole text.
std::string FormatTextError(std::string_view source, const TextError& error);

}  // namespace engine
