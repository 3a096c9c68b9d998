/*
 * Cuts a text into numbered lines, and lines into values, key/value pairs and tokens, then makes
 * outside text fit for a one-line message. The line and token pieces are views into the caller's
 * text, which must outlive them; the message functions build new strings. Long text is cut before
 * it is escaped, so limits and reported sizes count original bytes.
 */
#include "engine/TextLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/NumberText.h"

namespace engine {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test, so
    // UTF-8 text would be escaped as control bytes.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

// The text's first bytes, up to limit, not ending inside a UTF-8 character.
std::string_view CharacterStart(std::string_view text, std::size_t limit) {
    std::size_t n = std::min(limit, text.size());
    // Bytes of the form 10xxxxxx continue a character, so the cut steps back to its first byte:
    // with limit 200 and a three-byte character at 199 to 201, 199 bytes are kept.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    return text.substr(0, n);
}

}  // namespace

TextLines::TextLines(std::string_view text) : rest_(text) {
    if (rest_.starts_with(kByteOrderMark)) rest_.remove_prefix(kByteOrderMark.size());
    done_ = rest_.empty();
}

bool TextLines::Next(TextLine& line) {
    if (done_) return false;
    const std::size_t end = rest_.find_first_of("\r\n");
    line.number = ++number_;
    line.text = rest_.substr(0, end);
    if (end == std::string_view::npos) {
        done_ = true;
        return true;
    }
    // Taking only the '\r' of a "\r\n" would add an empty line and shift every later line number.
    // compare stops at the text's end, so a final '\r' counts as one.
    const std::size_t endLength = rest_.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    rest_.remove_prefix(end + endLength);
    // A line end closes its line; only text after the last one makes another line.
    done_ = rest_.empty();
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view WithoutComment(std::string_view line) { return line.substr(0, line.find('#')); }

std::string_view WithoutTrailingComment(std::string_view value) {
    // Starting at 1 keeps a leading '#' in the value. In "#FF0000, #00FF00 # two" the second '#'
    // follows a comma and is passed over; the third follows a '0' and ends the value.
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] != '#' || !IsBlank(value[i - 1])) continue;
        std::size_t j = i - 1;
        while (j > 0 && IsBlank(value[j])) --j;
        if (value[j] != ',') return Trim(value.substr(0, i - 1));
    }
    return Trim(value);
}

std::optional<std::pair<std::string_view, std::string_view>> SplitKeyValue(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return std::pair{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        std::size_t j = i;
        while (j < line.size() && !IsBlank(line[j])) ++j;
        // Blanks at the end of the line leave i == j, which would otherwise add an empty token.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

std::optional<double> ParseReal(std::string_view token, double low, double high) {
    const auto value = ParseNumber(token);
    if (!value || !std::isfinite(*value) || *value < low || *value > high) return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseInteger(std::string_view token, std::int64_t low, std::int64_t high, bool allowHex) {
    int base = 10;
    // A bare "0x" is too short to count as hex: it is read as decimal, stops at the 'x' and is
    // refused as trailing text.
    if (allowHex && token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        token.remove_prefix(2);
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value, base);
    // A number too large for 64 bits comes back as an error in ec, so it is refused, not wrapped
    // or clamped.
    if (token.empty() || ec != std::errc{} || end != token.data() + token.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::string Quoted(std::string_view word) {
    if (word.size() > kMaxQuotedBytes) {
        return "'" + Printable(CharacterStart(word, kMaxQuotedBytes)) + "...' (" + std::to_string(word.size()) + " bytes)";
    }
    return "'" + Printable(word) + "'";
}

std::string OneLine(std::string_view text) {
    if (text.size() > kMaxLineBytes) {
        return Printable(CharacterStart(text, kMaxLineBytes)) + "... (" + std::to_string(text.size()) + " bytes in all)";
    }
    return Printable(text);
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (IsControl(c)) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

bool HasControl(std::string_view text) {
    for (char c : text) {
        if (IsControl(c)) return true;
    }
    return false;
}

std::string PrintablePath(std::string_view path) {
    if (path.size() > kMaxQuotedBytes) {
        return PrintablePath(CharacterStart(path, kMaxQuotedBytes)) + "... (" + std::to_string(path.size()) + " bytes)";
    }
    if (!HasControl(path)) return std::string(path);
    std::string escaped;
    // Quotes and backslashes are escaped before Printable runs; the other way round, the
    // backslashes it adds for control bytes would be doubled.
    for (char c : path) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return '"' + Printable(escaped) + '"';
}

std::string FormatTextError(std::string_view source, const TextError& error) {
    std::string out = PrintablePath(source);
    if (error.line > 0) out += ":" + std::to_string(error.line);
    out += ": ";
    out += Printable(error.message);
    return out;
}

}  // namespace engine
