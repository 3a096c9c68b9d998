/*
 * Turns settings text into tunables and back, both driven by one table that pairs each key with an
 * accessor, a range and its documentation. Reading looks each key up in that table and in the
 * caller's option list: a tunable's value is parsed and stored by Apply, while an option's value
 * is checked by the caller's function and kept as text. The work is done on a copy, and the first
 * fault is returned in its place, so half-applied settings never get out. Printing walks the same
 * table through the same accessors, so a key added there is both read and printed.
 */
#include "app/Settings.h"


#include "engine/NumberText.h"
#include "engine/TextLines.h"
#include "engine/UserFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>
#include <variant>
#include <vector>

namespace app {
namespace {

// Both bounds are inclusive. For a list of colours they limit the number of entries; for a single
// colour or a text they are left at zero and nothing is checked against them.
struct Range {
    double low, high;
};

using shell::Colour;
using Settings = shell::ShellTunables;

// A key's place in the tunables; a function, so that a key can reach into the face's own layout.
template <typename T>
using Field = T& (*)(Settings&);

struct Key {
    std::string_view name;
    // The accessor's return type selects the alternative, so the member's own type decides how a
    // value is parsed and printed. A member of a new type needs an alternative here and a branch
    // in both Apply and PrintSettings.
    std::variant<Field<float>, Field<int>, Field<Colour>, Field<std::string>, Field<std::vector<Colour>>> field;
    Range range;  // numbers only
    std::string_view doc;
};

// NOLINTNEXTLINE(bugprone-macro-parentheses): it stands only as a field of the table below
#define AT(member) [](Settings& s) -> auto& { return s.member; }
// Rows are printed in this order. Names must be unique, since the lookup in ReadSettingsText keeps
// the last match.
const Key kKeys[] = {
    {"focus.xMin", AT(face.xClampMin), {-100, 100}, "left bound of a focus point (dongle units)"},
    {"focus.xMax", AT(face.xClampMax), {-100, 100}, "right bound of a focus point"},
    {"focus.yMin", AT(face.yClampMin), {-100, 100}, "lower bound of a focus point"},
    {"focus.yMax", AT(face.yClampMax), {-100, 100}, "upper bound of a focus point"},
    {"focus.speed", AT(face.focusSpeed), {0.001, 1000}, "rate of the focus points' movement"},
    {"eyes.turnSpeed", AT(eyeTurnSpeed), {0.001, 1000}, "how fast the eyes turn toward their focus"},
    {"eyes.dartInterval", AT(dartInterval), {0.05, 60}, "seconds between chances of a random eye dart"},
    {"eyes.size", AT(eyeSize), {0.1, 1}, "share of the screen's width (or height, where tighter) the eyes span together, centred"},
    {"eyes.spacing", AT(eyeSpacing), {1.1, 4}, "landscape: distance between the eyes' centres in eyeball diameters"},
    {"eyes.spacingPortrait",
     AT(eyeSpacingPortrait),
     {1.1, 4},
     "portrait: distance between the eyes' centres in eyeball diameters"},
    {"colour.background", AT(backgroundColour), {}, "colour behind the face (R G B A, 0-255 each)"},
    {"colour.highlight", AT(highlightColour), {}, "colour of the glints on the eyes"},
    {"audio.sources", AT(face.audioSourceCount), {1, 16}, "sounds that can play at once"},
    {"audio.volume", AT(volume), {0, 1}, "loudness of every sound, 0 to 1"},
    {"link.store", AT(storeLink), {}, "store page opened when the dongle announces newer firmware"},
    {"link.otherStore", AT(otherStoreLink), {}, "store page for the other phone platform"},
    {"support.contact", AT(supportContact), {}, "address the user is told to write to for help"},
    {"connect.auto",
     AT(autoConnect),
     {},
     "connect by itself as soon as a dongle is found: off, last (the one connected to last) or a dongle's name "
     "(SIM or ZeltoDongleSIM); Back on the face stops it for the run"},
    {"font.file", AT(fontFile), {}, "font file for text; empty for the system's DejaVu Sans"},
    {"preview.requiredClicks", AT(requiredClicks), {1, 100}, "taps on the title's hidden control that enter preview mode"},
    {"preview.demoModeTime",
     AT(demoModeTime),
     {1, 86400},
     "seconds without input on the main screen before preview mode starts by itself"},
    {"preview.eyeColours", AT(eyeColours), {1, 32}, "iris colours that taps step through in preview mode, separated by commas"},
    {"menu.minTimeActive", AT(minTimeActive), {0.5, 3600}, "seconds without input before the face screen's buttons fade"},
    {"banner.seconds", AT(bannerSeconds), {0.5, 60}, "how long a banner message stays up"},
    {"dev.statsShown", AT(statsShownAtStart), {0, 1}, "development builds: 1 shows the statistics overlay from the start"},
    {"compass.declination",
     AT(compassDeclination),
     {-180, 180},
     "Linux sensors: degrees east of true north of magnetic north here; 0 reads magnetic north"},
    {"radio.supervisionTimeout",
     AT(supervisionTimeout),
     {0, 3600},
     "loopback radio: seconds a connected dongle may send nothing before the link counts as lost; 0 never"},
    {"record.maxMiB",
     AT(recordMaxMiB),
     {1, engine::kMaxScenarioFileSize >> 20},
     "--record: MiB a recording may take before it stops"},
};
#undef AT

using engine::Trim;

std::string Number(double v) {
    char buf[32];
    // %g writes up to six significant digits without trailing zeros. That also hides the widening
    // from float to double: 0.1f prints as 0.1, not 0.100000001.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string ColourText(const Colour& c) {
    // The bytes are promoted to int, so they come out as numbers and not as characters.
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " + std::to_string(c[3]);
}

std::string ColourListText(const std::vector<Colour>& list) {
    std::string out;
    // The separator is chosen before anything is appended, so the first colour gets none: two
    // colours give "1 2 3 4, 5 6 7 8", which Apply can split again.
    for (const Colour& c : list) out += (out.empty() ? "" : ", ") + ColourText(c);
    return out;
}

template <typename T>
std::optional<T> ParseWhole(std::string_view s) {
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The number must fill the whole text: "12x", an empty text and a value too large for T all
    // give nothing. from_chars also takes no leading space or plus sign.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Takes either '#' with eight hex digits or four decimal numbers parted by blanks. The text must
// come without leading blanks: one would make the first part empty, and ParseWhole refuses that.
std::optional<Colour> ParseColour(std::string_view s) {
    Colour c{};
    if (!s.empty() && s.front() == '#') {
        // One '#' and four pairs of digits; there is no short form, so alpha must be written out.
        // The check also keeps the fixed two-character reads below inside the text.
        if (s.size() != 9) return std::nullopt;
        for (std::size_t i = 0; i < 4; ++i) {
            unsigned v = 0;
            // Pairs start at 1, 3, 5 and 7, so "#FF8000FF" gives 255, 128, 0, 255.
            auto part = s.substr(1 + 2 * i, 2);
            auto [end, ec] = std::from_chars(part.data(), part.data() + 2, v, 16);
            // Both characters must be used up: "1G" parses as 1 but stops early, and is refused.
            if (ec != std::errc{} || end != part.data() + 2) return std::nullopt;
            c[i] = static_cast<std::uint8_t>(v);
        }
        return c;
    }
    std::size_t n = 0;
    while (!s.empty()) {
        const auto space = s.find_first_of(" \t");
        const auto part = s.substr(0, space);
        // Refuses a fifth number before it could be written past the end of the colour.
        if (n == 4) return std::nullopt;
        const auto v = ParseWhole<int>(part);
        if (!v || *v < 0 || *v > 255) return std::nullopt;
        c[n++] = static_cast<std::uint8_t>(*v);
        // Trimming the remainder makes a run of blanks count as one separator. With no blank left
        // the text becomes empty, which ends the loop.
        s = space == std::string_view::npos ? std::string_view{} : Trim(s.substr(space));
    }
    if (n != 4) return std::nullopt;
    return c;
}

// Applies one value; the message on failure names what was wanted.
std::optional<std::string> Apply(const Key& key, std::string_view value, Settings& s) {
    const std::string name(key.name);
    const std::string range = Number(key.range.low) + " to " + Number(key.range.high);
    if (auto f = std::get_if<Field<float>>(&key.field)) {
        const auto v = engine::ParseNumber(value);
        // The finite test is needed besides the bounds: NaN compares false with both, and would
        // otherwise pass as in range.
        if (!v || !std::isfinite(*v) || *v < key.range.low || *v > key.range.high) {
            return name + " needs a number from " + range + ", not " + engine::Quoted(value);
        }
        (*f)(s) = static_cast<float>(*v);
    } else if (auto i = std::get_if<Field<int>>(&key.field)) {
        const auto v = ParseWhole<int>(value);
        if (!v || *v < key.range.low || *v > key.range.high) {
            return name + " needs a whole number from " + range + ", not " + engine::Quoted(value);
        }
        (*i)(s) = *v;
    } else if (auto c = std::get_if<Field<Colour>>(&key.field)) {
        const auto v = ParseColour(value);
        if (!v) return name + " needs a colour as 'R G B A' (0-255 each) or '#RRGGBBAA', not " + engine::Quoted(value);
        (*c)(s) = *v;
    } else if (auto l = std::get_if<Field<std::vector<Colour>>>(&key.field)) {
        const std::string wanted = name + " needs " + Number(key.range.low) + " to " + Number(key.range.high) +
                                   " colours as 'R G B A' or '#RRGGBBAA', separated by commas, not " + engine::Quoted(value);
        // Collected on the side, so the setting changes only once every entry and the count have
        // passed.
        std::vector<Colour> list;
        std::string_view rest = value;
        while (true) {
            const auto comma = rest.find(',');
            // An empty piece is no colour, so an empty value, a trailing comma or two commas in a
            // row refuse the whole list.
            const auto colour = ParseColour(Trim(rest.substr(0, comma)));
            if (!colour) return wanted;
            list.push_back(*colour);
            // Must leave before the step below: npos + 1 wraps to 0, so rest would stay the same
            // and the loop would never end.
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
        if (static_cast<double>(list.size()) < key.range.low || static_cast<double>(list.size()) > key.range.high) return wanted;
        (*l)(s) = std::move(list);
    } else if (auto t = std::get_if<Field<std::string>>(&key.field)) {
        for (char ch : value) {
            // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be
            // negative there, and be taken for control characters. A tab inside the text is
            // refused too.
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return name + " may not hold control characters";
        }
        (*t)(s) = std::string(value);
    }
    return std::nullopt;
}

}  // namespace

engine::TextParse<SettingsText> ReadSettingsText(std::string_view text, const shell::ShellTunables& over,
                                                 const OptionKeys& keys) {
    using Parse = engine::TextParse<SettingsText>;
    SettingsText file;
    // Starting from the caller's tunables is what lets files be layered: a key this text does not
    // name keeps the value it had in over.
    file.tunables = over;
    Settings& s = file.tunables;
    const std::span<const SettingOption> options = keys.options;
    // The line each key was first seen on, for the message about duplicates and for the clash
    // check at the end.
    std::map<std::string, int, std::less<>> givenAt;
    auto fail = [](int line, std::string message) { return Parse::Fail(line, std::move(message)); };
    engine::TextLines lines(text);
    for (engine::TextLine textLine; lines.Next(textLine);) {
        const int lineNumber = textLine.number;
        const std::string_view line = Trim(textLine.text);
        if (line.empty() || line.front() == '#') continue;
        const auto pair = engine::SplitKeyValue(line);
        if (!pair) return fail(lineNumber, "expected 'key = value', got '" + std::string(line) + "'");
        const auto [name, rawValue] = *pair;
        // A comment may follow a value after a space; a '#' with no space before it is part of
        // the value ("#RRGGBBAA" colours, links with fragments), and so is one after a comma
        // (the next colour of a list).
        const std::string_view value = engine::WithoutTrailingComment(rawValue);
        if (name.empty()) return fail(lineNumber, "a key is missing before '='");
        const Key* key = nullptr;
        for (const Key& k : kKeys) {
            if (k.name == name) key = &k;
        }
        const SettingOption* option = nullptr;
        for (const SettingOption& o : options) {
            if (o.setting.key == name) option = &o;
        }
        // The two lookups are separate, and a name found in both would be handled as a tunable
        // below.
        if (!key && !option) return fail(lineNumber, "unknown key '" + std::string(name) + "'");
        if (const auto first = givenAt.find(name); first != givenAt.end()) {
            return fail(lineNumber,
                        std::string(name) + " is given twice (first on line " + std::to_string(first->second) + ")");
        }
        givenAt.emplace(std::string(name), lineNumber);
        // Noted before the value is checked; that does no harm, as a bad value discards the whole
        // of file.
        file.keys.emplace_back(name);
        if (key) {
            if (auto message = Apply(*key, value, s)) return fail(lineNumber, *message);
        } else {
            // With no check function every option value is accepted as written. Nothing is applied
            // here: the text is handed back for the caller to use.
            if (Problem p = keys.check ? keys.check(*option, std::string(value)) : std::nullopt)
                return fail(lineNumber, *p);
            file.options.emplace(std::string(name), std::string(value));
        }
    }
    const auto& f = s.face;
    if (f.xClampMin > f.xClampMax) {
        return fail(0, "focus.xMin (" + Number(f.xClampMin) + ") is above focus.xMax (" + Number(f.xClampMax) + ")");
    }
    if (f.yClampMin > f.yClampMax) {
        return fail(0, "focus.yMin (" + Number(f.yClampMin) + ") is above focus.yMax (" + Number(f.yClampMax) + ")");
    }
    // The demo dongle is a radio of its own: a file that asks for it and for another radio says
    // two things at once (across files, the later one wins).
    const auto demo = file.options.find("start.demo");
    const auto radio = file.options.find("radio");
    // An empty radio or "auto" asks for no particular radio, and so does not clash with the demo.
    if (demo != file.options.end() && ParseOnOff(demo->second) == true && radio != file.options.end() &&
        !radio->second.empty() && radio->second != "auto") {
        return fail(std::max(givenAt["start.demo"], givenAt["radio"]),
                    "start.demo plays the demo dongle; it does not go with radio " + radio->second);
    }
    Parse result;
    // s and f refer into file, so it may be moved from only after their last use.
    result.value = std::move(file);
    return result;
}

SettingsParse ParseSettings(std::string_view text) {
    // No option keys are passed, so a text that names one, such as radio, fails here as an unknown
    // key.
    auto file = ReadSettingsText(text, Settings{});
    if (!file) return SettingsParse::Fail(file.error.line, file.error.message);
    SettingsParse result;
    result.value = std::move(file.value->tunables);
    return result;
}

std::string PrintSettings(std::string_view header, const shell::ShellTunables& t, std::span<const SettingOption> options,
                          const std::function<std::string(const SettingOption&)>& optionValue,
                          const std::function<std::string(std::string_view key)>& originOf) {
    std::string out(header);
    auto entry = [&](std::string_view doc, std::string_view name, const std::string& value) {
        out += "\n# " + std::string(doc) + "\n# from: " + originOf(name) + "\n" + std::string(name) + " =";
        // An empty value ends the line right after '=', with no trailing space.
        out += (value.empty() ? "" : " " + value) + "\n";
    };
    // Options come before the tunables. Their documentation falls back to the command-line help
    // when the key has none of its own.
    for (const SettingOption& option : options) {
        const std::string doc = option.setting.doc.empty() ? std::string(option.help) : std::string(option.setting.doc);
        entry(doc + " (also " + std::string(option.option) + ")", option.setting.key, optionValue(option));
    }
    Settings s = t;  // the table's fields reach into a tunables they may change
    for (const Key& key : kKeys) {
        std::string value;
        if (auto f = std::get_if<Field<float>>(&key.field)) {
            value = Number((*f)(s));
        } else if (auto i = std::get_if<Field<int>>(&key.field)) {
            value = std::to_string((*i)(s));
        } else if (auto c = std::get_if<Field<Colour>>(&key.field)) {
            value = ColourText((*c)(s));
        } else if (auto x = std::get_if<Field<std::string>>(&key.field)) {
            value = (*x)(s);
        } else if (auto l = std::get_if<Field<std::vector<Colour>>>(&key.field)) {
            value = ColourListText((*l)(s));
        }
        entry(key.doc, key.name, value);
    }
    return out;
}

std::string PrintDefaults(std::span<const SettingOption> options) {
    return PrintSettings(
        "# zelto-face settings: every key at its default. Remove or change what you like.\n", Settings{}, options,
        [](const SettingOption& o) { return std::string(o.flag ? "off" : o.setting.shownDefault); },
        [](std::string_view) { return std::string("default"); });
}

}  // namespace app
