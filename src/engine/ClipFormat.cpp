#include "engine/ClipFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace engine {

namespace {

// How far from unit length a written rotation may be. Seven printed digits land within 1e-6;
// anything beyond this tolerance is a typo, not rounding.
constexpr double kUnitTolerance = 1e-3;

// Deeper nesting than any clip needs; the limit keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 32;

struct Position {
    int line = 1;
    int column = 1;
};

// Thrown only inside this file and caught in ParseClip.
struct Fault {
    Position at;
    std::string what;
};

struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    Position at;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Value> items;                           // Array
    std::string key;                                    // its name, when it is an object's member
    std::vector<Value> members;                         // Object, in file order
};

const char* KindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return "a boolean";
        case Value::Kind::Number: return "a number";
        case Value::Kind::String: return "a string";
        case Value::Kind::Array: return "an array";
        case Value::Kind::Object: return "an object";
    }
    return "?";
}

std::string Describe(char c) {
    if (c >= 0x20 && c < 0x7f) return std::string("'") + c + "'";
    static const char* hex = "0123456789ABCDEF";
    const auto u = static_cast<unsigned char>(c);
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    Value ReadDocument() {
        SkipSpace();
        if (AtEnd()) Fail("the file is empty");
        Value v = ReadValue(0);
        SkipSpace();
        if (!AtEnd()) Fail("unexpected " + Describe(Peek()) + " after the end of the top-level value");
        return v;
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }

    void Advance() {
        if (text_[pos_] == '\n') {
            ++here_.line;
            here_.column = 1;
        } else {
            ++here_.column;
        }
        ++pos_;
    }

    [[noreturn]] void Fail(std::string what) const { throw Fault{here_, std::move(what)}; }
    [[noreturn]] void FailAt(Position at, std::string what) const { throw Fault{at, std::move(what)}; }

    void SkipSpace() {
        while (!AtEnd()) {
            const char c = Peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            Advance();
        }
    }

    void Expect(char c, const char* context) {
        if (AtEnd()) Fail(std::string("unexpected end of file, expected '") + c + "' " + context);
        if (Peek() != c) Fail(std::string("expected '") + c + "' " + context + ", found " + Describe(Peek()));
        Advance();
    }

    Value ReadValue(int depth) {
        if (AtEnd()) Fail("unexpected end of file, expected a value");
        const char c = Peek();
        switch (c) {
            case '{': return ReadObject(depth);
            case '[': return ReadArray(depth);
            case '"': {
                Value v;
                v.kind = Value::Kind::String;
                v.at = here_;
                v.text = ReadString();
                return v;
            }
            case 't': return ReadWord("true", Value::Kind::Bool, true);
            case 'f': return ReadWord("false", Value::Kind::Bool, false);
            case 'n': return ReadWord("null", Value::Kind::Null, false);
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber();
                Fail("expected a value, found " + Describe(c));
        }
    }

    Value ReadWord(std::string_view word, Value::Kind kind, bool boolean) {
        Value v;
        v.kind = kind;
        v.at = here_;
        v.boolean = boolean;
        if (text_.substr(pos_, word.size()) != word) Fail("expected a value, found " + Describe(Peek()));
        for (std::size_t i = 0; i < word.size(); ++i) Advance();
        return v;
    }

    Value ReadNumber() {
        Value v;
        v.kind = Value::Kind::Number;
        v.at = here_;
        const std::size_t start = pos_;
        auto digit = [&] { return !AtEnd() && Peek() >= '0' && Peek() <= '9'; };
        if (Peek() == '-') Advance();
        if (!digit()) Fail("a number needs a digit here");
        if (Peek() == '0') {
            Advance();
            if (digit()) Fail("numbers do not start with 0 followed by more digits");
        } else {
            while (digit()) Advance();
        }
        if (!AtEnd() && Peek() == '.') {
            Advance();
            if (!digit()) Fail("a number needs a digit after '.'");
            while (digit()) Advance();
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            Advance();
            if (!AtEnd() && (Peek() == '+' || Peek() == '-')) Advance();
            if (!digit()) Fail("a number needs a digit in its exponent");
            while (digit()) Advance();
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        const auto [ptr, ec] = std::from_chars(first, last, v.number);
        if (ec != std::errc{} || ptr != last || !std::isfinite(v.number)) {
            FailAt(v.at, "number " + std::string(first, last) + " is out of range");
        }
        return v;
    }

    static void AppendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::uint32_t ReadHex4() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            if (AtEnd()) Fail("unexpected end of file in a \\u escape");
            const char c = Peek();
            std::uint32_t d;
            if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
            else Fail("a \\u escape needs four hexadecimal digits, found " + Describe(c));
            v = v * 16 + d;
            Advance();
        }
        return v;
    }

    std::string ReadString() {
        const Position start = here_;
        Advance();  // the opening quote
        std::string out;
        for (;;) {
            if (AtEnd()) FailAt(start, "a string that starts here is never closed");
            const char c = Peek();
            if (c == '"') {
                Advance();
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) Fail("a control character (" + Describe(c) + ") inside a string");
            if (c != '\\') {
                out += c;
                Advance();
                continue;
            }
            Advance();
            if (AtEnd()) FailAt(start, "a string that starts here is never closed");
            const char e = Peek();
            Advance();
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = ReadHex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (text_.substr(pos_, 2) != "\\u") Fail("a high surrogate escape must be followed by a low one");
                        Advance();
                        Advance();
                        const std::uint32_t low = ReadHex4();
                        if (low < 0xDC00 || low > 0xDFFF) Fail("a high surrogate escape must be followed by a low one");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        Fail("a low surrogate escape without a high one before it");
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: Fail("unknown escape \\" + std::string(1, e));
            }
        }
    }

    Value ReadArray(int depth) {
        if (depth >= kMaxDepth) Fail("nested too deeply");
        Value v;
        v.kind = Value::Kind::Array;
        v.at = here_;
        Advance();
        SkipSpace();
        if (!AtEnd() && Peek() == ']') {
            Advance();
            return v;
        }
        for (;;) {
            SkipSpace();
            if (!AtEnd() && Peek() == ']') Fail("a trailing comma before ']'");
            v.items.push_back(ReadValue(depth + 1));
            SkipSpace();
            if (AtEnd()) FailAt(v.at, "an array that starts here is never closed");
            if (Peek() == ']') {
                Advance();
                return v;
            }
            Expect(',', "or ']' after an array element");
        }
    }

    Value ReadObject(int depth) {
        if (depth >= kMaxDepth) Fail("nested too deeply");
        Value v;
        v.kind = Value::Kind::Object;
        v.at = here_;
        Advance();
        SkipSpace();
        if (!AtEnd() && Peek() == '}') {
            Advance();
            return v;
        }
        std::set<std::string, std::less<>> seen;
        for (;;) {
            SkipSpace();
            if (AtEnd()) FailAt(v.at, "an object that starts here is never closed");
            if (Peek() == '}') Fail("a trailing comma before '}'");
            if (Peek() != '"') Fail("expected a member name in double quotes, found " + Describe(Peek()));
            const Position keyAt = here_;
            std::string key = ReadString();
            if (!seen.insert(key).second) FailAt(keyAt, "member '" + key + "' appears twice");
            SkipSpace();
            Expect(':', "after a member name");
            SkipSpace();
            Value member = ReadValue(depth + 1);
            member.key = std::move(key);
            v.members.push_back(std::move(member));
            SkipSpace();
            if (AtEnd()) FailAt(v.at, "an object that starts here is never closed");
            if (Peek() == '}') {
                Advance();
                return v;
            }
            Expect(',', "or '}' after an object member");
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Position here_;
};

// ---- the clip's shape --------------------------------------------------------------------

void Require(const Value& v, Value::Kind kind, const std::string& what) {
    if (v.kind != kind) throw Fault{v.at, what + " must be " + KindName(kind) + ", not " + KindName(v.kind)};
}

// The members of an object, checked against the names allowed; missing ones are reported at
// the object itself.
template <std::size_t N>
std::array<const Value*, N> Members(const Value& object, const std::array<const char*, N>& names,
                                    const std::string& what) {
    std::array<const Value*, N> found{};
    for (const Value& value : object.members) {
        const std::string& key = value.key;
        bool known = false;
        for (std::size_t i = 0; i < N; ++i) {
            if (key == names[i]) {
                found[i] = &value;
                known = true;
            }
        }
        if (!known) {
            std::string expected;
            for (std::size_t i = 0; i < N; ++i) expected += (i ? ", " : "") + std::string(names[i]);
            throw Fault{value.at, what + " has an unknown member '" + key + "' (expected " + expected + ")"};
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!found[i]) throw Fault{object.at, what + " lacks the member '" + std::string(names[i]) + "'"};
    }
    return found;
}

std::string Number(double d) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

AnimationClipRef BuildClip(const Value& root) {
    Require(root, Value::Kind::Object, "the clip");
    const auto [name, length, tracks] = Members<3>(root, {"name", "length", "tracks"}, "the clip");

    auto clip = std::make_shared<AnimationClip>();
    Require(*name, Value::Kind::String, "'name'");
    if (name->text.empty()) throw Fault{name->at, "'name' must not be empty"};
    clip->name = name->text;

    Require(*length, Value::Kind::Number, "'length'");
    if (length->number < 0) throw Fault{length->at, "'length' must not be negative"};
    clip->length = static_cast<float>(length->number);

    Require(*tracks, Value::Kind::Array, "'tracks'");
    if (tracks->items.empty()) throw Fault{tracks->at, "'tracks' must hold at least one track"};
    std::set<std::string, std::less<>> nodes;
    for (std::size_t t = 0; t < tracks->items.size(); ++t) {
        const Value& trackValue = tracks->items[t];
        const std::string trackName = "track " + std::to_string(t + 1);
        Require(trackValue, Value::Kind::Object, trackName);
        const auto [node, keys] = Members<2>(trackValue, {"node", "keys"}, trackName);
        Require(*node, Value::Kind::String, trackName + "'s 'node'");
        if (node->text.empty()) throw Fault{node->at, trackName + "'s 'node' must not be empty"};
        if (!nodes.insert(node->text).second) throw Fault{node->at, "node '" + node->text + "' has a second track"};

        NodeTrack track;
        track.node = node->text;
        const std::string where = "track '" + node->text + "'";
        Require(*keys, Value::Kind::Array, where + "'s 'keys'");
        if (keys->items.empty()) throw Fault{keys->at, where + " has no keys"};
        for (std::size_t k = 0; k < keys->items.size(); ++k) {
            const Value& key = keys->items[k];
            const std::string keyName = "key " + std::to_string(k + 1) + " of " + where;
            Require(key, Value::Kind::Array, keyName);
            if (key.items.size() != 5) {
                throw Fault{key.at, keyName + " has " + std::to_string(key.items.size()) +
                                        " numbers; a key is [time, x, y, z, w]"};
            }
            for (const Value& n : key.items) Require(n, Value::Kind::Number, "every entry of " + keyName);
            const double time = key.items[0].number;
            if (time < 0) throw Fault{key.items[0].at, keyName + " has a negative time"};
            if (static_cast<float>(time) > clip->length) {
                throw Fault{key.items[0].at, keyName + " at " + Number(time) + " s is past the clip's length of " +
                                                 Number(length->number) + " s"};
            }
            if (!track.keys.empty() && !(static_cast<float>(time) > track.keys.back().time)) {
                throw Fault{key.items[0].at, keyName + " at " + Number(time) + " s does not come after the key before it"};
            }
            const double x = key.items[1].number, y = key.items[2].number, z = key.items[3].number,
                         w = key.items[4].number;
            const double norm = std::sqrt(x * x + y * y + z * z + w * w);
            if (!(std::fabs(norm - 1.0) <= kUnitTolerance)) {
                throw Fault{key.items[1].at, keyName + " is not a unit rotation (its length is " + Number(norm) + ")"};
            }
            track.keys.push_back(RotationKey{
                static_cast<float>(time),
                Quat{static_cast<float>(x / norm), static_cast<float>(y / norm), static_cast<float>(z / norm),
                     static_cast<float>(w / norm)},
            });
        }
        clip->tracks.push_back(std::move(track));
    }
    return clip;
}

}  // namespace

ClipParseResult ParseClip(std::string_view text, std::string_view source) {
    try {
        JsonReader reader(text);
        const Value root = reader.ReadDocument();
        return {BuildClip(root), {}};
    } catch (const Fault& f) {
        return {nullptr, std::string(source) + ": line " + std::to_string(f.at.line) + ", column " +
                             std::to_string(f.at.column) + ": " + f.what};
    } catch (const std::exception& e) {
        // Only allocation can fail here; a clip file is not worth taking the app down for.
        return {nullptr, std::string(source) + ": " + e.what()};
    }
}

}  // namespace engine
