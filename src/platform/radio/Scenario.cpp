/*
 * Turns scenario text into a list of timed packets with the writes expected after each, and turns
 * names and bytes back into text. ParseScenario hands the text to a Parser, whose Run strips each
 * line of its comment and passes it to Line, which picks a handler by the first word. Order
 * matters throughout: an expect line attaches to whatever step was added last, and a sender
 * setting holds for the packets built after it. The first bad line ends the parse, since helpers
 * throw a Fault and Run turns it into a failed result with the line number.
 */
#include "platform/radio/Scenario.h"

#include <cstdio>
#include <utility>

#include "engine/DongleProtocol.h"
#include "engine/StateNames.h"

namespace platform::radio {
namespace {

// Checked against the whole notify packet, header included.
constexpr std::size_t kMaxNotification = 512;  // the largest value BLE carries
constexpr std::size_t kMaxWrite = 1 + 255;     // length byte and the largest payload

// Thrown by helpers that do not know which line they are reading; Run catches it and adds the
// number. Other exception types pass through Run.
struct Fault {
    std::string message;
};

using engine::Quoted;
using engine::Trim;

// Callers that ask for 0 to 255 narrow the result to one byte, so the bounds given here are what
// keep that cast from wrapping. "what" opens the message, as in "sender id".
int IntegerOr(std::string_view token, int low, int high, const char* what) {
    if (auto v = engine::ParseInteger(token, low, high, true)) return static_cast<int>(*v);
    throw Fault{std::string(what) + " " + Quoted(token) + " is not a number from " + std::to_string(low) + " to " +
                std::to_string(high)};
}

double Seconds(std::string_view token) {
    if (auto v = engine::ParseReal(token, 0, 1e7)) return *v;
    throw Fault{"time " + Quoted(token) + " is not a number of seconds from 0 to 10000000"};
}

// The -1 lets callers test a digit with a plain "< 0" before they combine two of them.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two-digit hex bytes, as separate tokens or joined by '-'; ".." (when allowed) is any byte.
std::vector<std::optional<std::uint8_t>> HexList(std::span<const std::string_view> tokens, bool allowAny) {
    std::vector<std::optional<std::uint8_t>> out;
    for (std::string_view token : tokens) {
        std::size_t i = 0;
        while (i < token.size()) {
            // substr stops at the end of the token, so an odd last digit gives a group of one
            // character, which is refused below.
            const std::string_view group = token.substr(i, 2);
            // When allowAny is false, ".." falls through to HexDigit, which gives -1 for '.', and
            // the token is refused.
            if (group.size() == 2 && allowAny && group == "..") {
                out.emplace_back(std::nullopt);
            } else {
                const int hi = group.size() == 2 ? HexDigit(group[0]) : -1;
                const int lo = group.size() == 2 ? HexDigit(group[1]) : -1;
                if (hi < 0 || lo < 0) {
                    throw Fault{Quoted(token) + " is not a list of two-digit hex bytes" +
                                (allowAny ? std::string(" (or .. for any byte)") : std::string())};
                }
                out.emplace_back(static_cast<std::uint8_t>(hi * 16 + lo));
            }
            i += 2;
            if (i < token.size()) {
                // Inside a token a '-' must stand between bytes and must be followed by another:
                // "05-01" gives two bytes, while "0501" and "05-" are faults.
                if (token[i] != '-' || i + 1 == token.size()) throw Fault{Quoted(token) + " is not a list of two-digit hex bytes"};
                ++i;
            }
        }
    }
    return out;
}

// A name or device value with its \xHH escapes made bytes; any other backslash is itself.
std::string Unescaped(std::string_view word, std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            throw Fault{std::string(word) + " may hold printable ASCII characters only (\\xHH for any other byte)"};
        }
        // An escape needs all four characters inside the value, so "\x4" at the end stays as
        // written. In "\x23" the digits 2 and 3 give 2 * 16 + 3 = 35, which is '#'.
        const int hi = c == '\\' && i + 3 < value.size() && value[i + 1] == 'x' ? HexDigit(value[i + 2]) : -1;
        const int lo = hi >= 0 ? HexDigit(value[i + 3]) : -1;
        // lo is also -1 when hi is, so this one test covers a missing 'x', a value cut short and a
        // bad digit in either place.
        if (lo < 0) {
            out += c;
            continue;
        }
        if (hi == 0 && lo == 0) throw Fault{std::string(word) + " cannot hold a NUL byte"};
        out += static_cast<char>(hi * 16 + lo);
        // Skips the 'x' and both digits; the loop's own increment steps past the backslash.
        i += 3;
    }
    return out;
}

// The line up to its comment: a '#' starts one, but not straight after '=', where it starts a
// colour (iris=#ff8000).
std::string_view WithoutComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // This runs before escapes are decoded, so a '#' written as \x23 in a name is not taken
        // for a comment.
        if (line[i] == '#' && (i == 0 || line[i - 1] != '=')) return line.substr(0, i);
    }
    return line;
}

// Holds the scenario as it grows and the sender used for packet headers. Run moves the scenario
// out at the end, so a Parser serves one text.
class Parser {
public:
    ScenarioParse Run(std::string_view text) {
        engine::TextLines lines(text);
        engine::TextLine line;
        while (lines.Next(line)) {
            const std::string_view instruction = Trim(WithoutComment(line.text));
            // Line reads its first token without checking, so blank and comment-only lines must
            // stop here.
            if (instruction.empty()) continue;
            try {
                Line(line.number, instruction);
            } catch (const Fault& f) {
                // Whatever was built from the lines above is dropped; the caller gets the fault
                // alone.
                return ScenarioParse::Fail(line.number, f.message);
            }
        }
        return {std::move(scenario_), {}};
    }

private:
    void Line(int number, std::string_view line) {
        const auto tokens = engine::Tokens(line);
        const std::string_view word = tokens[0];
        // Views into tokens, so it is valid only during this call. With a single token it is
        // empty, which the checks below rely on.
        const std::span<const std::string_view> rest(tokens.data() + 1, tokens.size() - 1);
        // Tested before the word is looked at, because repeat adds no step: an expect line after
        // it would otherwise attach to the step above it.
        if (scenario_.repeatAt) throw Fault{"nothing may follow the repeat step"};
        if (word == "device" || word == "name") {
            if (!scenario_.steps.empty()) throw Fault{std::string(word) + " must come before the first step"};
            if (rest.empty()) throw Fault{std::string(word) + " needs a value"};
            // Cut from the line and not from the tokens, so the spaces inside a name survive.
            // Trimming comes before unescaping, which lets \x20 keep a space at either end.
            const std::string value = Unescaped(word, Trim(line.substr(word.size())));
            if (word == "device") {
                // Counts the tokens as written, so an address with a space can still be given with
                // \x20.
                if (rest.size() != 1) throw Fault{"device takes one address without spaces"};
                // Measured after unescaping: a \xHH counts as one character, not four.
                if (value.size() > engine::dongle::kLongestAddress) {
                    throw Fault{"device takes an address of at most " + std::to_string(engine::dongle::kLongestAddress) +
                                " characters"};
                }
                scenario_.device = value;
            } else {
                scenario_.name = value;
            }
        } else if (word == "from") {
            if (rest.size() != 2) throw Fault{"from takes a sender type and a sender id"};
            // Only headers built from here on change, since each step copies the sender into its
            // own bytes. A notify step ignores it, as it carries its own header.
            senderType_ = static_cast<std::uint8_t>(IntegerOr(rest[0], 0, 255, "sender type"));
            senderId_ = static_cast<std::uint8_t>(IntegerOr(rest[1], 0, 255, "sender id"));
        } else if (word == "at" || word == "after") {
            if (rest.size() < 2) throw Fault{std::string(word) + " takes a time and a step"};
            const double t = Seconds(rest[0]);
            // The time of the last step, or 0 before any. After "at 1.5", "after 0.25" lands on
            // 1.75, and "at 1.7" would then be refused. Equal times are allowed.
            const double previous = scenario_.steps.empty() ? 0.0 : scenario_.steps.back().time;
            const double when = word == "at" ? t : previous + t;
            // Only "at" can fail here, because Seconds accepts no negative time and "after" adds
            // to the previous one. This check is what keeps the steps in time order, which
            // duration() and the engine depend on.
            if (when < previous) {
                throw Fault{"time " + std::string(rest[0]) + " is before the step above (" + Number(previous) + " s)"};
            }
            Step(number, when, line, rest.subspan(1));
        } else if (word == "expect") {
            Expect(number, rest);
        } else {
            throw Fault{"unknown instruction " + Quoted(word) + " (expected device, name, from, at, after or expect)"};
        }
    }

    // Builds the packet for one step and appends it. words is never empty, because Line asks for a
    // time and at least one word after it.
    void Step(int number, double when, std::string_view line, std::span<const std::string_view> words) {
        const std::string_view kind = words[0];
        const auto args = words.subspan(1);
        std::vector<std::uint8_t> bytes;
        // The second byte is the length of what follows the four header bytes, so the caller must
        // then append exactly that many.
        auto header = [&](std::uint8_t destination, std::size_t payload) {
            bytes = {destination, static_cast<std::uint8_t>(payload), senderType_, senderId_};
        };
        auto noArguments = [&] {
            if (!args.empty()) throw Fault{std::string(kind) + " takes nothing after it"};
        };
        if (kind == "repeat") {
            noArguments();
            // A round of no length would be due again the moment it began.
            if (when <= 0) throw Fault{"repeat needs a time after 0"};
            scenario_.repeatAt = when;
            // Leaves before the push below: repeat is kept as a time, not as a step with bytes.
            return;
        }
        if (kind == "ping" || kind == "delayed-ping" || kind == "reset" || kind == "reset-compat") {
            noArguments();
            const std::uint8_t code = kind == "ping"           ? engine::dongle::kPingCode
                                      : kind == "delayed-ping" ? engine::dongle::kDelayedPingCode
                                      : kind == "reset"        ? engine::dongle::kResetCode
                                                               : engine::dongle::kResetCompatCode;
            // The payload is the code byte alone, so the packet is five bytes long.
            header(engine::dongle::kFaceModuleType, 1);
            bytes.push_back(code);
        } else if (kind == "sync") {
            bytes = Sync(args);
        } else if (kind == "notify") {
            if (args.empty()) throw Fault{"notify needs the bytes to send"};
            // With allowAny false HexList returns no empty entries, so each one can be
            // dereferenced.
            for (const auto& b : HexList(args, false)) bytes.push_back(*b);
            if (bytes.size() > kMaxNotification) throw Fault{"a notification holds at most 512 bytes"};
        } else {
            throw Fault{"unknown step " + Quoted(kind) +
                        " (expected ping, delayed-ping, reset, reset-compat, sync, notify or repeat)"};
        }
        ScenarioStep step;
        step.line = number;
        step.time = when;
        step.bytes = std::move(bytes);
        step.text = std::string(line);
        // Its expects list starts empty; later expect lines fill it through steps.back().
        scenario_.steps.push_back(std::move(step));
    }

    // Reads the arguments with a small state machine: "write" and "read" switch the section, and
    // any other word is handled by the section it stands in. Writes and reads are gathered apart
    // because the packet puts the code first, then all writes, then all reads.
    std::vector<std::uint8_t> Sync(std::span<const std::string_view> args) {
        std::uint8_t destination = engine::dongle::kFaceModuleType;
        std::vector<std::uint8_t> writes, reads;
        enum class Section { None, Write, Read } section = Section::None;
        bool sawWrite = false, sawRead = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string_view a = args[i];
            if (a == "to") {
                if (sawWrite || sawRead || i != 0) throw Fault{"'to' must come first in a sync step"};
                if (i + 1 == args.size()) throw Fault{"'to' needs a module type"};
                // The increment consumes the module type, so the loop does not meet it again as an
                // argument.
                destination = static_cast<std::uint8_t>(IntegerOr(args[++i], 0, 255, "module type"));
            } else if (a == "write") {
                if (sawRead) throw Fault{"write must come before read"};
                if (sawWrite) throw Fault{"write is given twice"};
                sawWrite = true;
                section = Section::Write;
            } else if (a == "read") {
                if (sawRead) throw Fault{"read is given twice"};
                sawRead = true;
                section = Section::Read;
            } else if (section == Section::Write) {
                std::string error;
                if (!engine::dongle::WritePairs(a, writes, error)) throw Fault{error};
            } else if (section == Section::Read) {
                std::string error;
                // One name can add several keys, so this marks where the new ones begin and only
                // those get the top bit below. Key 41 is 0x29 and goes out as 0xA9.
                const std::size_t from = reads.size();
                if (!engine::dongle::ReadKeys(a, reads, error)) throw Fault{error};
                for (std::size_t k = from; k < reads.size(); ++k) reads[k] |= 0x80;
            } else {
                throw Fault{"unexpected " + Quoted(a) + " in a sync step (expected to, write or read)"};
            }
        }
        const std::size_t payload = 1 + writes.size() + reads.size();
        // The length must fit the single header byte; a larger one would wrap in the cast below.
        // The 1 in the sum is the sync code.
        if (payload > 255) {
            throw Fault{"sync packet too long: " + std::to_string(payload) + " payload bytes, at most 255"};
        }
        std::vector<std::uint8_t> bytes = {destination, static_cast<std::uint8_t>(payload), senderType_, senderId_,
                                           engine::dongle::kSyncCode};
        bytes.insert(bytes.end(), writes.begin(), writes.end());
        bytes.insert(bytes.end(), reads.begin(), reads.end());
        return bytes;
    }

    void Expect(int number, std::span<const std::string_view> args) {
        if (args.empty()) throw Fault{"expect needs the bytes of a write, or nothing"};
        ScenarioExpect e;
        e.line = number;
        if (args.size() == 1 && args[0] == "nothing") {
            e.nothing = true;
        } else {
            // Wildcards are allowed here alone: they make sense in a pattern, not in bytes to
            // send.
            e.bytes = HexList(args, true);
            if (e.bytes.size() > kMaxWrite) throw Fault{"a write holds at most 256 bytes"};
        }
        // Before the first step the line belongs to the connection, afterwards to the latest step.
        auto& list = scenario_.steps.empty() ? scenario_.onConnect : scenario_.steps.back().expects;
        // Looking at the front is enough, because "nothing" is accepted only into an empty list.
        // The engine relies on the same rule when it tests the first entry to tell which kind of
        // list it has.
        const bool hasNothing = !list.empty() && list.front().nothing;
        if (hasNothing || (e.nothing && !list.empty())) {
            throw Fault{"'expect nothing' cannot share a step with other expect lines"};
        }
        list.push_back(std::move(e));
    }

    // For messages only: %g keeps six significant digits, so 1.75 stays as it is but 10000000
    // reads "1e+07".
    static std::string Number(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }

    Scenario scenario_;
    std::uint8_t senderType_ = 1;
    std::uint8_t senderId_ = 1;
};

}  // namespace

bool ScenarioExpect::Matches(std::span<const std::uint8_t> written) const {
    // The sizes must be equal because ".." stands for exactly one byte, not for a run of them. An
    // "expect nothing" entry matches no write, so a search over entries passes it by.
    if (nothing || written.size() != bytes.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] && *bytes[i] != written[i]) return false;
    }
    return true;
}

std::string ScenarioExpect::Describe() const {
    if (nothing) return "nothing";
    std::string out;
    for (const auto& b : bytes) {
        if (!out.empty()) out += ' ';
        if (b) {
            char buf[3];
            std::snprintf(buf, sizeof buf, "%02X", *b);
            out += buf;
        } else {
            out += "..";
        }
    }
    return out;
}

double Scenario::duration() const {
    // The repeat time cannot be earlier than the last step, since Line checks both against the
    // step above.
    if (repeatAt) return *repeatAt;
    return steps.empty() ? 0.0 : steps.back().time;
}

ScenarioParse ParseScenario(std::string_view text) { return Parser().Run(text); }

// The reverse of Unescaped. Each backslash is escaped, even where the parser would keep it, so
// that a value holding the text "\x41" does not come back as "A".
std::string ScenarioValueText(std::string_view value, bool oneWord) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Without the unsigned cast a byte above 0x7F could be negative and print as more than two
        // hex digits.
        const auto b = static_cast<unsigned char>(value[i]);
        // The parser trims the value, so a plain space at either end would be lost on reading
        // back.
        const bool edge = i == 0 || i + 1 == value.size();
        if (b < 0x20 || b > 0x7E || b == '#' || b == '\\' || (b == ' ' && (oneWord || edge))) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

// Uses the same form as Describe, so the expected and the written bytes line up in a failure
// message.
std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

}  // namespace platform::radio
