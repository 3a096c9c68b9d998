/*
 * Turns the JSON text of an animation clip into a checked AnimationClip, or into one message with
 * the source, line and column of a fault. ParseClip runs two stages: ReadDocument feeds the text
 * through the JSON library into ClipSax, which builds a tree of positioned Values, and BuildClip
 * then checks that tree's shape and numbers. Positions rest on one shared byte count:
 * CountingIterator advances it, ClipSax works out token starts from it, and Lines turns offsets
 * into lines and columns. Either stage reports a problem by throwing a Fault, which becomes text
 * only in ParseClip.
 */
#include "engine/ClipFormat.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/NumberText.h"

namespace engine {

namespace {

// How far from unit length a written rotation may be. Seven printed digits land within 1e-6;
// anything beyond this tolerance is a typo, not rounding.
constexpr double kUnitTolerance = 1e-3;

// Deeper nesting than any clip needs; the limit keeps hostile input from using memory without end.
constexpr std::size_t kMaxDepth = 32;

// Times and lengths are kept as float: a larger number cannot be converted at all.
constexpr double kMaxFloat = std::numeric_limits<float>::max();

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Both counts start at 1. A column is a byte, not a character: a two-byte UTF-8 letter moves it by
// 2, a tab by 1.
struct Position {
    int line = 1;
    int column = 1;
};

// Thrown only inside this file and caught in ParseClip.
struct Fault {
    Position at;
    // The bare message; ParseClip puts the source, line and column in front of it.
    std::string what;
};

// One JSON value. Only the fields that go with kind mean anything, so check the kind (see Require)
// before reading number, text, items or members. A boolean keeps its kind but not its value, since
// no part of a clip takes one.
struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    Position at;
    double number = 0;
    std::string text;
    std::vector<Value> items;    // Array
    std::string key;             // its name, when it is an object's member
    std::vector<Value> members;  // Object, in file order
};

// The article is part of the name so that it drops straight into Require's "must be ..., not ..."
// sentence.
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

// Printable ASCII is quoted, anything else is shown in hexadecimal: a newline becomes "byte 0x0A".
// The cast to unsigned char matters where char is signed, because a byte of 0x80 or more would
// otherwise give a negative table index.
std::string Describe(char c) {
    if (c >= 0x20 && c < 0x7f) return std::string("'") + c + "'";
    static const char* hex = "0123456789ABCDEF";
    const auto u = static_cast<unsigned char>(c);
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNumberChar(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Lines and columns of byte offsets into the text (after a byte-order mark, which takes no
// column). Offsets are asked for mostly in rising order, so the count goes on from the last one.
class Lines {
public:
    explicit Lines(std::string_view text, std::size_t start) : text_(text), start_(start), offset_(start) {}

    Position At(std::size_t offset) {
        if (offset < offset_) {
            offset_ = start_;
            here_ = {};
        }
        for (; offset_ < offset && offset_ < text_.size(); ++offset_) {
            if (text_[offset_] == '\n') {
                ++here_.line;
                here_.column = 1;
            } else {
                ++here_.column;
            }
        }
        return here_;
    }

private:
    std::string_view text_;
    std::size_t start_;
    std::size_t offset_;
    Position here_;
};

// Hands the library the text one byte at a time and counts what it has taken, so each event
// can be placed in the text: the library's events carry no positions of their own.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The counter belongs to the caller and is shared by every copy, so a byte stepped over twice,
    // through two copies, would count twice. The count is right only for a single pass, which is
    // what the input iterator tag promises.
    CountingIterator(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        ++*taken_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    std::size_t* taken_;
};

// Builds the value tree from the library's events with the position of every value, and
// applies the checks the library does not make: duplicate members and the nesting limit. When
// the library refuses the text, Diagnose says what is wrong in the clip format's words, from
// where the last accepted token ended and what the parser was in the middle of.
class ClipSax : public nlohmann::json_sax<nlohmann::json> {
public:
    // lastEnd_ begins after the byte-order mark, so Diagnose on an empty text starts looking in
    // the right place.
    ClipSax(std::string_view text, std::size_t start) : text_(text), lines_(text, start), lastEnd_(start) {}

    std::size_t taken = 0;  // bytes the library has read, lookahead included

    bool null() override { return Literal(Value::Kind::Null, 4); }
    bool boolean(bool val) override { return Literal(Value::Kind::Bool, val ? 4 : 5); }
    bool number_integer(number_integer_t val) override { return Number(static_cast<double>(val)); }
    bool number_unsigned(number_unsigned_t val) override { return Number(static_cast<double>(val)); }
    bool number_float(number_float_t val, const string_t&) override { return Number(val); }
    // The library calls this right after the closing quote, so taken is the end of the token. val
    // is already decoded and may be shorter than what the file holds, so the start has to be
    // searched for in the text.
    bool string(string_t& val) override {
        Value v;
        v.kind = Value::Kind::String;
        v.at = lines_.At(StringStart());
        v.text = std::move(val);
        lastEnd_ = taken;
        return Add(std::move(v));
    }
    bool binary(binary_t&) override { return false; }  // not produced by the text parser

    bool start_object(std::size_t) override { return Open(Value::Kind::Object); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Value::Kind::Array); }
    bool end_array() override { return Close(); }

    bool key(string_t& val) override {
        Frame& top = frames_.back();
        const std::size_t start = StringStart();
        lastEnd_ = taken;
        top.phase = Phase::AfterKey;
        if (!top.keys.insert(val).second) {
            fault_ = Fault{lines_.At(start), "member '" + val + "' appears twice"};
            return false;
        }
        top.pendingKey = std::move(val);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        // The library's position counts the bytes read so far, so the last byte read is at
        // position - 1.
        libraryFaultAt_ = position == 0 ? 0 : position - 1;
        libraryFault_ = e.what();
        return false;
    }

    // The fault of a refused text.
    Fault Diagnose() {
        // A fault found by the checks in the event methods is already exact and comes first; the
        // rest is for texts the library itself refused.
        if (fault_) return *fault_;
        // Everything up to lastEnd_ was accepted, so the trouble lies at the next token. Commas
        // and colons raise no event and have to be stepped over here. For "[1,]" the last accepted
        // token ends at offset 2; the comma there sets AfterComma, and the ']' at offset 3 is
        // reported as a trailing comma at column 4.
        std::size_t p = lastEnd_;
        for (;;) {
            p = SkipSpace(p);
            const bool end = p >= text_.size();
            const char c = end ? '\0' : text_[p];
            if (frames_.empty()) {
                if (!rootDone_) return end ? At(p, "the file is empty") : DiagnoseValue(p);
                if (!end && LeadingZero(p)) return At(p, "numbers do not start with 0 followed by more digits");
                return At(p, "unexpected " + Describe(c) + " after the end of the top-level value");
            }
            Frame& top = frames_.back();
            const bool object = top.value.kind == Value::Kind::Object;
            switch (top.phase) {
                case Phase::AfterOpen:
                case Phase::AfterComma:
                    if (object) {
                        // Blames the opening brace, as the end of the file says nothing about
                        // which object was left open.
                        if (end) return Fault{top.value.at, "an object that starts here is never closed"};
                        // Only a comma can lead here: a '}' straight after the opening brace would
                        // have been accepted as an empty object.
                        if (c == '}') return At(p, "a trailing comma before '}'");
                        if (c != '"') return At(p, "expected a member name in double quotes, found " + Describe(c));
                        // A well-formed name would have raised a key event and moved the phase on,
                        // so the fault is inside this string.
                        return DiagnoseString(p);
                    }
                    if (top.phase == Phase::AfterComma && !end && c == ']') return At(p, "a trailing comma before ']'");
                    return DiagnoseValue(p);
                case Phase::AfterKey:
                    if (end) return At(p, "unexpected end of file, expected ':' after a member name");
                    if (c != ':') return At(p, "expected ':' after a member name, found " + Describe(c));
                    // The colon is in place and no value was accepted after it, so the value is
                    // what the library refused.
                    return DiagnoseValue(SkipSpace(p + 1));
                case Phase::AfterValue:
                    if (end) {
                        return Fault{top.value.at, object ? "an object that starts here is never closed"
                                                          : "an array that starts here is never closed"};
                    }
                    if (c == ',') {
                        // Goes round once more to judge what follows the comma; every path out of
                        // AfterComma returns.
                        top.phase = Phase::AfterComma;
                        ++p;
                        continue;
                    }
                    if (LeadingZero(p)) return At(p, "numbers do not start with 0 followed by more digits");
                    return At(p, object ? "expected ',' or '}' after an object member, found " + Describe(c)
                                        : "expected ',' or ']' after an array element, found " + Describe(c));
            }
        }
    }

    // Moves the tree out, so call it once, and only after the library accepted the whole text.
    Value TakeRoot() { return std::move(root_); }

private:
    // What was last seen in an open container. The events set the first three; AfterComma is set
    // only by Diagnose, because commas raise no event.
    enum class Phase { AfterOpen, AfterKey, AfterValue, AfterComma };
    // A container that is still open. frames_ is a stack with the innermost one last, and each has
    // its own set of names, so the same name may appear in different objects. pendingKey holds a
    // member's name until its value is complete, which for a nested container is when that closes.
    struct Frame {
        Value value;
        Phase phase = Phase::AfterOpen;
        std::set<std::string, std::less<>> keys;  // objects
        std::string pendingKey;
    };

    // These words are read without lookahead, so the token starts exactly length bytes before
    // taken.
    bool Literal(Value::Kind kind, std::size_t length) {
        Value v;
        v.kind = kind;
        v.at = lines_.At(taken - length);
        lastEnd_ = taken;
        return Add(std::move(v));
    }

    bool Number(double number) {
        // The library has read one byte past the number unless the text ends there; that byte
        // may itself look like part of a number, but what comes before a number never does.
        std::size_t start = taken;
        // For "[12," the library has read four bytes: the comma at offset 3 is stepped over, then
        // the digits lead back to offset 1.
        if (start > 0 && !IsNumberChar(text_[start - 1])) --start;
        while (start > 0 && IsNumberChar(text_[start - 1])) --start;
        // The end is worked out forwards from the start because the lookahead byte can look like
        // part of the number: in "01" two bytes were read, but the number is the "0" alone.
        const std::size_t end = NumberEnd(start);
        Value v;
        v.kind = Value::Kind::Number;
        v.at = lines_.At(start);
        v.number = number;
        lastEnd_ = end;
        lastNumber_ = {start, end};
        // Too small to tell from 0 is as out of range as too large.
        double exact = 0;
        // Reads the number again from its own characters, and demands that all of them are used,
        // since the value the library passed on does not tell whether a tiny number was rounded to
        // 0.
        const auto [ptr, ec] = ReadNumber(text_.data() + start, text_.data() + end, exact);
        if (ec != std::errc{} || ptr != text_.data() + end || !std::isfinite(exact)) {
            fault_ = Fault{v.at, "number " + std::string(text_.substr(start, end - start)) + " is out of range"};
            return false;
        }
        return Add(std::move(v));
    }

    bool Open(Value::Kind kind) {
        // A bracket is one byte and was just read, so it sits at taken - 1. With 32 containers
        // open the next opening bracket is refused, before anything is stored for it.
        const std::size_t start = taken - 1;
        if (frames_.size() >= kMaxDepth) {
            fault_ = Fault{lines_.At(start), "nested too deeply"};
            return false;
        }
        Frame frame;
        frame.value.kind = kind;
        frame.value.at = lines_.At(start);
        frames_.push_back(std::move(frame));
        lastEnd_ = taken;
        return true;
    }

    bool Close() {
        // The frame has to be gone before Add runs, so that the finished container goes into its
        // parent, or becomes the root when there is none.
        Value v = std::move(frames_.back().value);
        frames_.pop_back();
        lastEnd_ = taken;
        return Add(std::move(v));
    }

    // Hands a complete value to the innermost open container. An object's member takes the name
    // that key() left in pendingKey.
    bool Add(Value v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            rootDone_ = true;
            return true;
        }
        Frame& top = frames_.back();
        top.phase = Phase::AfterValue;
        if (top.value.kind == Value::Kind::Object) {
            v.key = std::move(top.pendingKey);
            top.value.members.push_back(std::move(v));
        } else {
            top.value.items.push_back(std::move(v));
        }
        return true;
    }

    // The opening quote of the string token that ends just before taken.
    std::size_t StringStart() const {
        // Starts just before the closing quote, at taken - 2, and goes backwards.
        for (std::size_t q = taken - 1; q-- > 0;) {
            if (text_[q] != '"') continue;
            std::size_t backslashes = 0;
            while (backslashes < q && text_[q - 1 - backslashes] == '\\') ++backslashes;
            // A quote inside the string is escaped and has an odd number of backslashes before it;
            // the opening quote has none. In "a\"b" the quote at offset 3 follows one backslash
            // and is passed over, and the one at offset 0 is the start.
            if (backslashes % 2 == 0) return q;
        }
        return 0;
    }

    // Where a well-formed number starting at start ends.
    std::size_t NumberEnd(std::size_t p) const {
        const auto digits = [&] {
            while (p < text_.size() && IsDigit(text_[p])) ++p;
        };
        if (p < text_.size() && text_[p] == '-') ++p;
        // A leading 0 is the whole integer part, so a digit after it belongs to no number.
        if (p < text_.size() && text_[p] == '0') {
            ++p;
        } else {
            digits();
        }
        // A '.' counts only with a digit behind it, and likewise an exponent below. For "1.5.2"
        // the number ends after "1.5", though the second '.' was already read.
        if (p + 1 < text_.size() && text_[p] == '.' && IsDigit(text_[p + 1])) {
            ++p;
            digits();
        }
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
            if (q < text_.size() && IsDigit(text_[q])) {
                p = q;
                digits();
            }
        }
        return p;
    }

    std::size_t SkipSpace(std::size_t p) const {
        while (p < text_.size() && IsSpace(text_[p])) ++p;
        return p;
    }

    // A digit right after a number that is a lone 0: the library reads "01" as two numbers.
    bool LeadingZero(std::size_t p) const {
        // The digit must touch the number: in "[0 1]" the space sets p past lastEnd_, and the
        // fault is a missing comma instead. The caller makes sure that p is inside the text.
        if (p != lastEnd_ || p != lastNumber_.second || !IsDigit(text_[p])) return false;
        const std::string_view number = text_.substr(lastNumber_.first, p - lastNumber_.first);
        return number == "0" || number == "-0";
    }

    Fault At(std::size_t offset, std::string what) { return Fault{lines_.At(offset), std::move(what)}; }

    Fault DiagnoseValue(std::size_t p) {
        if (p >= text_.size()) return At(p, "unexpected end of file, expected a value");
        const char c = text_[p];
        if (c == '"') return DiagnoseString(p);
        if (c == '-' || IsDigit(c)) return DiagnoseNumber(p);
        for (std::string_view word : {"true", "false", "null"}) {
            // A misspelt word is reported at its first letter: "nul" gives "expected a value,
            // found 'n'".
            if (c == word[0] && text_.substr(p, word.size()) != word) return At(p, "expected a value, found " + Describe(c));
        }
        if (c != '{' && c != '[' && c != 't' && c != 'f' && c != 'n') return At(p, "expected a value, found " + Describe(c));
        return LibraryFault();
    }

    // Follows the JSON number grammar and stops at the first byte that breaks it, so "1.e5" is
    // reported at column 3, where a digit should follow the '.'. p may be the end of the text; the
    // fault is then placed there.
    Fault DiagnoseNumber(std::size_t p) {
        const std::size_t start = p;
        const auto digit = [&] { return p < text_.size() && IsDigit(text_[p]); };
        if (text_[p] == '-') ++p;
        if (!digit()) return At(p, "a number needs a digit here");
        if (text_[p] == '0') {
            ++p;
            if (digit()) return At(p, "numbers do not start with 0 followed by more digits");
        } else {
            while (digit()) ++p;
        }
        if (p < text_.size() && text_[p] == '.') {
            ++p;
            if (!digit()) return At(p, "a number needs a digit after '.'");
            while (digit()) ++p;
        }
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            ++p;
            if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
            if (!digit()) return At(p, "a number needs a digit in its exponent");
            while (digit()) ++p;
        }
        // Well formed, so refused for its size.
        return At(start, "number " + std::string(text_.substr(start, p - start)) + " is out of range");
    }

    Fault DiagnoseString(std::size_t start) {
        std::size_t p = start + 1;
        // Reads four hexadecimal digits at p, moves p past them and leaves their value in escaped.
        // The return value is the fault, or nothing when all four are good.
        const auto hex4 = [&]() -> std::optional<Fault> {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i, ++p) {
                if (p >= text_.size()) return At(p, "unexpected end of file in a \\u escape");
                const char c = text_[p];
                if (c >= '0' && c <= '9') v = v * 16 + static_cast<std::uint32_t>(c - '0');
                else if (c >= 'a' && c <= 'f') v = v * 16 + static_cast<std::uint32_t>(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F') v = v * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
                else return At(p, "a \\u escape needs four hexadecimal digits, found " + Describe(c));
            }
            escaped = v;
            return std::nullopt;
        };
        for (;;) {
            // Placed at the opening quote, since the end of the file is no help in finding the
            // string.
            if (p >= text_.size()) return At(start, "a string that starts here is never closed");
            const char c = text_[p];
            if (c == '"') return LibraryFault();  // well formed: not valid UTF-8, then
            // A forgotten closing quote usually ends up here, at the line break, as "byte 0x0A".
            // Without the cast, bytes of UTF-8 letters would be negative where char is signed and
            // would pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20) return At(p, "a control character (" + Describe(c) + ") inside a string");
            ++p;
            if (c != '\\') continue;
            if (p >= text_.size()) return At(start, "a string that starts here is never closed");
            const char e = text_[p++];
            if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) continue;
            if (e != 'u') return At(p, "unknown escape \\" + std::string(1, e));
            if (auto fault = hex4()) return *fault;
            if (escaped >= 0xD800 && escaped <= 0xDBFF) {
                if (text_.substr(p, 2) != "\\u") return At(p, "a high surrogate escape must be followed by a low one");
                p += 2;
                if (auto fault = hex4()) return *fault;
                if (escaped < 0xDC00 || escaped > 0xDFFF) return At(p, "a high surrogate escape must be followed by a low one");
            } else if (escaped >= 0xDC00 && escaped <= 0xDFFF) {
                return At(p, "a low surrogate escape without a high one before it");
            }
        }
    }

    // What the library said, where it said it, for a fault the checks above do not name.
    Fault LibraryFault() {
        std::string what = libraryFault_;
        // The library's text begins with its exception id and its own position, up to the first ":
        // ", and may end by quoting what it last read. Both are cut, as the position is given in
        // our own form.
        if (const std::size_t colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
        if (const std::size_t lastRead = what.find("; last read"); lastRead != std::string::npos) what.erase(lastRead);
        return At(libraryFaultAt_, what.empty() ? "not a JSON text" : what);
    }

    std::string_view text_;
    Lines lines_;
    std::vector<Frame> frames_;
    Value root_;
    bool rootDone_ = false;
    std::size_t lastEnd_;
    std::pair<std::size_t, std::size_t> lastNumber_{0, 0};  // start and end of the last number
    std::uint32_t escaped = 0;
    std::optional<Fault> fault_;
    std::size_t libraryFaultAt_ = 0;
    std::string libraryFault_;
};

Value ReadDocument(std::string_view text) {
    // The mark is passed to the library with the rest, so that taken stays an offset into the
    // whole text; start only keeps the mark out of the column count.
    const std::size_t start = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    ClipSax sax(text, start);
    // The library skips the byte-order mark itself, and only one.
    CountingIterator first(text.data(), &sax.taken), last(text.data() + text.size(), &sax.taken);
    // The last two arguments make the library refuse anything after the top-level value, and
    // comments.
    if (!nlohmann::json::sax_parse(first, last, &sax, nlohmann::json::input_format_t::json, true, false)) {
        throw sax.Diagnose();
    }
    return sax.TakeRoot();
}

// ---- the clip's shape --------------------------------------------------------------------

void Require(const Value& v, Value::Kind kind, const std::string& what) {
    // Once this returns, the caller may read the field that belongs to kind.
    if (v.kind != kind) throw Fault{v.at, what + " must be " + KindName(kind) + ", not " + KindName(v.kind)};
}

// The members of an object, checked against the names allowed; missing ones are reported at
// the object itself.
template <std::size_t N>
std::array<const Value*, N> Members(const Value& object, const std::array<const char*, N>& names,
                                    const std::string& what) {
    // The result is in the order of names, whatever the order in the file, so callers can unpack
    // it by position. The pointers lead into object and live only as long as it does. No entry is
    // set twice, because ClipSax has refused duplicate names.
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
        // Unknown names are reported before missing ones, so "lenght" is shown as the typo it is
        // rather than as a missing 'length'.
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

std::string Number(double d) { return NumberText(d); }

// Checks and converts in one pass and throws at the first fault, which drops the half-built clip.
// A length of 0 is allowed; each track can then hold just one key, at time 0.
AnimationClipRef BuildClip(const Value& root) {
    Require(root, Value::Kind::Object, "the clip");
    const auto [name, length, tracks] = Members<3>(root, {"name", "length", "tracks"}, "the clip");

    auto clip = std::make_shared<AnimationClip>();
    Require(*name, Value::Kind::String, "'name'");
    if (name->text.empty()) throw Fault{name->at, "'name' must not be empty"};
    clip->name = name->text;

    Require(*length, Value::Kind::Number, "'length'");
    if (length->number < 0) throw Fault{length->at, "'length' must not be negative"};
    if (length->number > kMaxFloat) throw Fault{length->at, "'length' of " + Number(length->number) + " s is too long"};
    clip->length = static_cast<float>(length->number);

    Require(*tracks, Value::Kind::Array, "'tracks'");
    if (tracks->items.empty()) throw Fault{tracks->at, "'tracks' must hold at least one track"};
    std::set<std::string, std::less<>> nodes;
    for (std::size_t t = 0; t < tracks->items.size(); ++t) {
        const Value& trackValue = tracks->items[t];
        // Messages count tracks and keys from 1. Once the node's name is known, where takes over
        // and names the track by it.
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
            // All five kinds are checked before any number is read, as number is 0 in a value of
            // another kind.
            for (const Value& n : key.items) Require(n, Value::Kind::Number, "every entry of " + keyName);
            // Times are compared as the floats that get stored. 0.7 as a float is slightly less
            // than 0.7, so a double compared with the float length would refuse a key at the very
            // end of a 0.7 s clip.
            const double time = key.items[0].number;
            if (time < 0) throw Fault{key.items[0].at, keyName + " has a negative time"};
            // The length is a float, so a time beyond the float range is past it too.
            if (time > kMaxFloat || static_cast<float>(time) > clip->length) {
                throw Fault{key.items[0].at, keyName + " at " + Number(time) + " s is past the clip's length of " +
                                                 Number(length->number) + " s"};
            }
            // Stored times strictly rise within a track. Times that differ in the file but round
            // to the same float, such as 1 and 1.00000001, are refused too.
            if (!track.keys.empty() && !(static_cast<float>(time) > track.keys.back().time)) {
                throw Fault{key.items[0].at, keyName + " at " + Number(time) + " s does not come after the key before it"};
            }
            const double x = key.items[1].number, y = key.items[2].number, z = key.items[3].number,
                         w = key.items[4].number;
            const double norm = std::sqrt(x * x + y * y + z * z + w * w);
            // Components 0.707 and 0.707 give a length of about 0.99985 and pass; 0.7 and 0.7 give
            // about 0.98995 and do not. Entries so large that their squares overflow give an
            // infinite length and fail as well.
            if (!(std::fabs(norm - 1.0) <= kUnitTolerance)) {
                throw Fault{key.items[1].at, keyName + " is not a unit rotation (its length is " + Number(norm) + ")"};
            }
            // Dividing by the length removes the rounding of the printed digits, so the stored
            // rotation is of unit length to float precision.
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
        return {BuildClip(ReadDocument(text)), {}};
    } catch (const Fault& f) {
        return {nullptr, std::string(source) + ": line " + std::to_string(f.at.line) + ", column " +
                             std::to_string(f.at.column) + ": " + f.what};
    } catch (const std::exception& e) {
        // Only allocation can fail here; a clip file is not worth taking the app down for.
        return {nullptr, std::string(source) + ": " + e.what()};
    }
}

}  // namespace engine
