#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "app/Outputs.h"
#include "app/Radios.h"
#include "app/SensorRows.h"
#include "engine/NumberText.h"
#include "engine/TextLines.h"

namespace app {
namespace {

// The limit is also written out as 8192 in Size's message and in the --size help row, so all three
// change together.
constexpr int kMaxSide = 8192;
constexpr std::size_t kHelpColumn = 25;  // where an option's description starts
// The indent counts towards the width: with descriptions starting at column 25, 73 characters are
// left for their text.
constexpr std::size_t kHelpWidth = 98;

// Reads a number only if it fills the whole text: "12x", " 12" and "" give nothing, and so does a
// value too large for T. from_chars ignores the locale. An unsigned T refuses a minus sign, while
// a signed one lets "-5" through, so callers check the range themselves.
template <typename T>
std::optional<T> Whole(std::string_view s) {
    T value{};
    if (s.empty() || s.front() == '+') return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Splits at the first 'x': "1280x720" gives 1280 and 720, while "12x3x4" fails because "3x4" is
// not a whole number. A missing 'x' leaves both sides empty and gets the same message. Zero and
// negative sides do parse, so they get the range message instead.
Problem Size(Options& o, const std::string& v) {
    const auto x = v.find('x');
    const auto w = x == std::string::npos ? std::nullopt : Whole<int>(std::string_view(v).substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : Whole<int>(std::string_view(v).substr(x + 1));
    if (!w || !h) return "--size needs WIDTHxHEIGHT in pixels, like 1280x720, not '" + v + "'";
    if (*w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide) {
        return "--size " + v + " is out of range: width and height must be from 1 to 8192";
    }
    // Written only once both sides are good. sizeGiven tells an explicit 1280x720 from the default
    // of the same size.
    o.width = *w;
    o.height = *h;
    o.sizeGiven = true;
    return std::nullopt;
}

// Takes a radio by name, with the argument some rows allow after it. The argument goes to
// scenarioFile, so "script:FILE" and --scenario FILE leave the same field set, and Combinations
// treats them alike.
Problem RadioKind(Options& o, const std::string& v) {
    std::string argument;
    const RadioRow* row = FindRadio(v, &argument);
    if (!row) return "--radio needs " + RadioChoices() + ", not '" + v + "'";
    if (!row->argument.empty()) {
        // The only radio with an argument so far is the scripted one: its scenario file.
        if (o.scenarioFile) return std::string("give the scenario once: --radio script:FILE or --scenario FILE");
        o.scenarioFile = argument;
    }
    // The row's name is stored, not the text typed, because Combinations compares radio with bare
    // names such as "script".
    o.radio = std::string(row->name);
    return std::nullopt;
}

// A file or folder option: any name but the empty one.
template <std::optional<std::string> Options::*field>
Problem Path(Options& o, const std::string& v, std::string_view name) {
    // Only the name is checked. The file is not opened here, so a missing one passes the parse.
    if (v.empty()) return std::string(name) + " needs a file or folder name";
    o.*field = v;
    return std::nullopt;
}

struct OptionRow {
    std::string_view names;  // as CLI11 takes them: "--frames", "-h,--help"
    std::string_view value;  // what the value is called in --help; empty for a flag
    std::string_view help;   // one line; "{radios}" stands for the radio names
    Problem (*apply)(Options&, const std::string& value);
    SettingKey setting{};
};

#define FLAG(member) [](Options& o, const std::string&) -> Problem { o.member = true; return std::nullopt; }
#define PATH(member, name) [](Options& o, const std::string& v) { return Path<&Options::member>(o, v, name); }
const OptionRow kOptions[] = {
    {"--headless", "", "no window, even when a display is there", FLAG(headless)},
    {"--demo",
     "",
     "the built-in demo dongle drives the face through every pose, animation, focus goal and colour, and repeats",
     FLAG(demo),
     {"start.demo", "on: the built-in demo dongle drives the face from the start", ""}},
    {"--scenario", "FILE", "a dongle that plays this scenario drives the face (not with --demo)",
     [](Options& o, const std::string& v) -> Problem {
         if (o.radio == "script" && !v.empty()) {
             return std::string("give the scenario once: --radio script:FILE or --scenario FILE");
         }
         return Path<&Options::scenarioFile>(o, v, "--scenario");
     }},
    {"--show-tours", "",
     "headless --demo or --scenario: show the help tours as a first run does (by default such a run "
     "takes them as seen, so its frames show the face)",
     FLAG(showTours)},
    {"--radio",
     "KIND",
     "{radios} (above)",
     RadioKind,
     {"radio", "the radio: auto (bluez where bluetoothd answers, else loopback), loopback, host or bluez", "auto"}},
    {"--full-redraw", "", "draw and present every frame whole, not only what changed (to compare)", FLAG(fullRedraw)},
    {"--sensors",
     "KIND",
     "{sensors} (above)",
     [](Options& o, const std::string& v) -> Problem {
         if (!FindSensors(v)) return "--sensors needs " + SensorChoices() + ", not '" + v + "'";
         o.sensors = v;
         return std::nullopt;
     },
     {"sensors",
      "where the readings come from: linux, sdl or headless; empty: headless for a headless run, else linux where the "
      "device has its sensors, else sdl",
      ""}},
    {"--frames", "N", "stop after N frames",
     [](Options& o, const std::string& v) -> Problem {
         const auto n = Whole<long>(v);
         if (!n || *n < 1 || *n > 100'000'000) return "--frames needs a whole number from 1 to 100000000, not '" + v + "'";
         o.frames = *n;
         return std::nullopt;
     }},
    {"--seconds", "S", "stop after S seconds of face time (not both)",
     [](Options& o, const std::string& v) -> Problem {
         const auto s = engine::ParseNumber(v);
         if (!s || !std::isfinite(*s) || *s <= 0 || *s > 1e6) {
             return "--seconds needs a number above 0 and at most 1000000, not '" + v + "'";
         }
         o.seconds = *s;
         return std::nullopt;
     }},
    {"--fps",
     "N",
     "frames per second (default 30; headless steps exactly 1/N s)",
     [](Options& o, const std::string& v) -> Problem {
         const auto n = Whole<int>(v);
         if (!n || *n < 1 || *n > 240) return "--fps needs a whole number from 1 to 240, not '" + v + "'";
         o.fps = *n;
         return std::nullopt;
     },
     {"fps", "frames per second, 1 to 240", "30"}},
    {"--screenshot-every", "K", "write every K-th frame as PNG (headless default: 15)",
     [](Options& o, const std::string& v) -> Problem {
         const auto n = Whole<int>(v);
         if (!n || *n < 1) return "--screenshot-every needs a whole number of frames from 1 up, not '" + v + "'";
         o.screenshotEvery = *n;
         return std::nullopt;
     }},
    {"--out", "DIR", "folder for frames, sounds.txt, steps.txt (default: a new one in /tmp)", PATH(outDir, "--out")},
    {"--seed", "N", "random seed (default 1): same seed, same run",
     [](Options& o, const std::string& v) -> Problem {
         const auto n = Whole<std::uint32_t>(v);
         if (!n) return "--seed needs a whole number from 0 to 4294967295, not '" + v + "'";
         o.seed = *n;
         return std::nullopt;
     }},
    {"--size",
     "WxH",
     "screen size in pixels, 1 to 8192 each (default 1280x720); a window opens at about this size, then draws at its own",
     Size,
     {"window.size", "WIDTHxHEIGHT: the size a window opens at and a headless run draws at", "1280x720"}},
    {"--settings", "FILE", "one more settings file, over the others (see above and --print-settings)",
     PATH(settingsFile, "--settings")},
    {"--input-script", "FILE",
     "timed taps, presses, keys and sensor readings (runs headless); lines \"# step <time> <name> <words>\" also write "
     "that frame and list it",
     PATH(inputScript, "--input-script")},
    {"--trace", "FILE",
     "write one JSON line per frame: emotion weights, focus goals, colours, clip weights, eye and lid rotations",
     PATH(traceFile, "--trace")},
    {"--record", "FILE",
     "write the session with the dongle to FILE as a scenario, as it happens: every notification and the face's "
     "answers (device readings and location as \"..\"); --scenario FILE replays it",
     PATH(recordFile, "--record")},
    {"--record-exact", "", "--record: every answer byte as it was, location included", FLAG(recordExact)},
    {"--control",
     "PATH",
     "take commands from programs on this device, one a line (mood happy 0.8, look 0.2 -0.1, colour iris #ff8000, "
     "get battery ...), on a Unix socket made at PATH for this user alone, or on standard input with -; each is "
     "answered with ok or one error line",
     PATH(controlPath, "--control"),
     {"control", "a Unix socket at this path (or - for standard input) for commands from programs on this device", ""}},
    // The build flavour's three are taken out before parsing (engine::Build); listed for --help.
    {"--development", "", "development flavour: diagnostic log lines, shortcuts, overlay", nullptr},
    {"--release", "", "release flavour (the default unless built otherwise)", nullptr},
    {"--development-host", "", "the desktop without a radio: simulated dongles and readings", nullptr},
    {"--log-level",
     "LEVEL",
     "what standard error shows: error, warning, info (the default) or debug (adds SDL's and ALSA's own lines)",
     [](Options& o, const std::string& v) -> Problem {
         const auto level = engine::ParseLogLevel(v);
         if (!level) return "--log-level needs error, warning, info or debug, not '" + v + "'";
         o.logLevel = *level;
         return std::nullopt;
     },
     {"log.level", "what standard error shows: error, warning, info or debug", "info"}},
    {"--quiet", "", "standard error shows errors only (--log-level error)",
     [](Options& o, const std::string&) -> Problem {
         o.logLevel = engine::LogLevel::Error;
         return std::nullopt;
     }},
    {"--print-radio", "", "print the name of the radio these options pick (see above), and exit", FLAG(printRadio)},
    {"--print-settings", "",
     "print the settings in effect as a settings file, each key with where its value comes from, and exit",
     FLAG(printSettings)},
    {"--version", "", "print the version and exit", FLAG(version)},
    {"-h,--help", "", "print this and exit", FLAG(help)},
};
#undef FLAG
#undef PATH

// The kinds of row that own options, and the option that picks a row of each (outputs have none:
// the display and --headless pick them).
enum class Kind { Radio, Sensors, Output };

std::string_view Selector(Kind kind) { return kind == Kind::Radio ? "--radio" : kind == Kind::Sensors ? "--sensors" : ""; }

// The row of a kind the command line picks, where it says: the radio always (a development host
// aside, which a check need not know), the sensors when --sensors is given, an output never.
std::optional<std::string> Picked(const Options& o, Kind kind) {
    // "auto" may pick bluez or loopback: the options of either stand (a settings file gives them
    // whichever the machine has), and the bus is not asked while the command line is read.
    if (kind == Kind::Radio) {
        if (!o.radio || *o.radio == "auto") {
            if (o.demo || o.scenarioFile) return "script";
            return std::nullopt;
        }
        return o.radio;
    }
    if (kind == Kind::Sensors) return o.sensors;
    return std::nullopt;
}

// An option as the command line takes it: one of the table above, or one a row owns, with every
// row that declares it.
struct Entry {
    std::string_view names;
    std::string_view value;
    std::string_view help;
    Problem (*apply)(Options&, const std::string& value) = nullptr;
    const RowOption* row = nullptr;
    std::vector<std::pair<Kind, std::string_view>> owners;
    SettingKey setting{};
};

// The long name --help and the messages use.
std::string_view LongName(const Entry& e) { return e.names.substr(e.names.rfind(',') + 1); }

// Every option in the order --help lists them: the table's, each followed by the rows' options
// listed after it.
std::vector<Entry> MakeEntries() {
    std::vector<Entry> rowOptions;
    auto add = [&](Kind kind, std::string_view rowName, std::span<const RowOption> options) {
        for (const RowOption& option : options) {
            auto same = std::find_if(rowOptions.begin(), rowOptions.end(), [&](const Entry& e) { return e.names == option.name; });
            if (same == rowOptions.end()) {
                rowOptions.push_back({option.name, option.value, option.help, nullptr, &option, {}, option.setting});
                same = rowOptions.end() - 1;
            }
            same->owners.emplace_back(kind, rowName);
        }
    };
    for (const RadioRow& row : RadioRows()) add(Kind::Radio, row.name, row.options);
    for (const SensorRow& row : SensorRows()) add(Kind::Sensors, row.name, row.options);
    for (const OutputRow& row : OutputRows()) add(Kind::Output, row.name, row.options);

    std::vector<Entry> out;
    std::vector<bool> placed(rowOptions.size(), false);
    auto place = [&](auto& self, std::string_view after) -> void {
        for (std::size_t i = 0; i < rowOptions.size(); ++i) {
            if (placed[i] || rowOptions[i].row->listedAfter != after) continue;
            placed[i] = true;
            out.push_back(rowOptions[i]);
            self(self, rowOptions[i].names);
        }
    };
    for (const OptionRow& row : kOptions) {
        out.push_back({row.names, row.value, row.help, row.apply, nullptr, {}, row.setting});
        place(place, LongName(out.back()));
    }
    for (std::size_t i = 0; i < rowOptions.size(); ++i) {
        if (!placed[i]) out.push_back(rowOptions[i]);  // listed after nothing there is: last
    }
    return out;
}

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = MakeEntries();
    return entries;
}

const Entry* FindOption(std::string_view name) {
    for (const Entry& e : Entries()) {
        if (LongName(e) == name || (e.names.starts_with(name) && e.names[name.size()] == ',')) return &e;
    }
    return nullptr;
}

// A row's option is refused where the command line shows it would go unused: it picks another
// row of the option's kind, and none of the rows that declare it.
Problem RowOptionsFit(const Options& o) {
    for (const Entry& e : Entries()) {
        if (!e.row || !e.row->onlyWithItsRow || !o.rowOptions.has(e.row->name)) continue;
        bool ownerPicked = false, otherPicked = false;
        std::string owners;
        for (const auto& [kind, rowName] : e.owners) {
            owners += (owners.empty() ? "" : " or ") + std::string(Selector(kind)) + " " + std::string(rowName);
            const std::optional<std::string> picked = Picked(o, kind);
            if (picked) (*picked == rowName ? ownerPicked : otherPicked) = true;
        }
        if (otherPicked && !ownerPicked) return std::string(e.row->name) + " is for " + owners;
    }
    return std::nullopt;
}

// Our spellings CLI11 reads otherwise: it takes "--flag=value" as a flag override ("--headless=no")
// and "--option=" as a missing value, where a flag takes no value and an empty value is a value
// (the option says what it needs). So "--name=value" is split here, and a missing last value named.
Problem Normalise(std::span<const std::string_view> arguments, std::vector<std::string>& out) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view arg = arguments[i];
        const auto eq = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
        const Entry* row = FindOption(arg.substr(0, eq));
        if (!row) {
            out.emplace_back(arg);  // CLI11 leaves it over, and it is named as it was given
            continue;
        }
        const std::string name(LongName(*row));
        if (row->value.empty()) {
            if (eq != std::string_view::npos) return name + " takes no value";
            out.push_back(name);
            continue;
        }
        out.push_back(name);
        if (eq != std::string_view::npos) {
            out.emplace_back(arg.substr(eq + 1));
        } else if (i + 1 < arguments.size()) {
            out.emplace_back(arguments[++i]);
        } else {
            return name + " needs a value";
        }
    }
    return std::nullopt;
}

Problem Combinations(const Options& o) {
    if (o.frames && o.seconds) return std::string("give either --frames or --seconds, not both");
    if (o.demo && o.scenarioFile) return std::string("give either --demo or --scenario, not both");
    const bool scripted = o.demo || o.scenarioFile;
    if (scripted && o.radio && *o.radio != "script") {
        return std::string(o.demo ? "--demo" : "--scenario") + " plays a scripted dongle; it does not go with --radio " + *o.radio;
    }
    if (o.recordExact && !o.recordFile) return std::string("--record-exact is for --record FILE");
    return RowOptionsFit(o);
}

// Wraps text into lines of at most kHelpWidth, each after indent blanks but the first.
std::string Wrapped(std::string_view text, std::size_t indent) {
    std::string out, line;
    // The first line gets no indent because HelpRow has already put the name in front of it.
    auto flush = [&] {
        if (!out.empty()) out += "\n" + std::string(indent, ' ');
        out += line;
        line.clear();
    };
    while (!text.empty()) {
        auto space = text.find(' ');
        // A line does not end in an opening quote's first word ("# step ...").
        if (text.front() == '"' && text.substr(1, space).find('"') == std::string_view::npos && space != std::string_view::npos) {
            // The quoted text's first two words now count as one, so "# step stays together. With
            // no second space, the rest of the text is taken as one word.
            space = text.find(' ', space + 1);
        }
        const std::string_view word = text.substr(0, space);
        // The 1 is the blank between words. With indent 25 and a line of 60, a word of 12 makes
        // exactly 98 and stays; one of 13 starts a new line. A word too long for any line gets its
        // own and overruns.
        if (!line.empty() && indent + line.size() + 1 + word.size() > kHelpWidth) flush();
        line += (line.empty() ? "" : " ") + std::string(word);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    }
    flush();
    return out + "\n";
}

// One row of a list in --help: "  name" padded to the description's column.
std::string HelpRow(std::string name, std::string_view description) {
    name = "  " + name;
    // At least two blanks separate name and description. A padded name of 22 characters gets 3
    // blanks; one of 24 gets 2, so its description starts a column late while the following lines
    // keep to column 25.
    name += name.size() + 2 > kHelpColumn ? std::string(2, ' ') : std::string(kHelpColumn - name.size(), ' ');
    return name + Wrapped(description, kHelpColumn);
}

}  // namespace

CommandLineParse ParseCommandLine(std::span<const std::string_view> arguments) {
    CommandLineParse result;
    std::vector<std::string> args;
    if (Problem p = Normalise(arguments, args)) {
        result.error = *p;
        return result;
    }

    CLI::App cli;
    cli.set_help_flag();   // --help is ours: the text below, not CLI11's
    cli.allow_extras();    // what is left over is named by us, as it was given
    std::map<const CLI::Option*, const Entry*> rows;
    for (const Entry& row : Entries()) {
        CLI::Option* option = row.value.empty() ? cli.add_flag(std::string(row.names)) : cli.add_option(std::string(row.names));
        if (!row.value.empty()) option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        rows[option] = &row;
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes its vector last first
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        result.error = e.what();
        return result;
    }
    if (const std::vector<std::string> left = cli.remaining(); !left.empty()) {
        const std::string& first = left.front();
        result.error = first.starts_with("-") ? "unknown option '" + first + "' (see --help)"
                                              : "unexpected argument '" + first + "' (see --help)";
        return result;
    }

    // Values are checked in the order they were given, so the first bad one is the one named.
    Options o;
    std::map<const CLI::Option*, std::size_t> seen;
    for (const CLI::Option* option : cli.parse_order()) {
        const Entry& row = *rows.at(option);
        const std::size_t n = seen[option]++;
        const std::string value = row.value.empty() || n >= option->results().size() ? std::string() : option->results()[n];
        o.given.insert_or_assign(std::string(LongName(row)), value);
        if (row.row) {
            if (Problem p = row.row->check ? row.row->check(value) : std::nullopt) {
                result.error = *p;
                return result;
            }
            o.rowOptions.Set(row.row->name, value);
            continue;
        }
        if (!row.apply) continue;
        if (Problem p = row.apply(o, value)) {
            result.error = *p;
            return result;
        }
    }
    if (Problem p = Combinations(o)) {
        result.error = *p;
        return result;
    }
    result.options = std::move(o);
    return result;
}

std::string ChosenRadio(const Options& o, bool isDevelopmentHost, std::string* why) {
    // A dongle drives the face from the start only when asked for; otherwise the app starts on
    // its main screen, as it does on a phone, and lists the dongles its radio finds.
    if (o.radio && *o.radio != "auto") return *o.radio;
    if (o.demo || o.scenarioFile) return "script";
    if (isDevelopmentHost) return "host";
    return AutoRadio(o.rowOptions, why);
}

std::span<const SettingOption> SettingOptions() {
    static const std::vector<SettingOption> settings = [] {
        std::vector<SettingOption> out;
        for (const Entry& e : Entries()) {
            if (!e.setting.key.empty()) out.push_back({e.setting, LongName(e), e.value.empty(), e.help});
        }
        return out;
    }();
    return settings;
}

Problem CheckSetting(const SettingOption& setting, const std::string& value) {
    const std::string key(setting.setting.key);
    if (setting.flag) {
        if (!ParseOnOff(value)) return key + " needs on or off, not " + engine::Quoted(value);
        return std::nullopt;
    }
    if (value.empty()) return std::nullopt;
    // A scenario's path would be read from wherever the app was started: it stays on the
    // command line, with the runs that play one.
    if (setting.option == "--radio") {
        std::string argument;
        const RadioRow* row = FindRadio(value, &argument);
        if (row && !row->argument.empty())
            return key + " needs auto, loopback, host or bluez (a scenario is --scenario's), not " + engine::Quoted(value);
    }
    const Entry* e = FindOption(setting.option);
    Problem p;
    if (e && e->row) {
        if (e->row->check) p = e->row->check(value);
    } else if (e && e->apply) {
        Options scratch;
        p = e->apply(scratch, value);
    }
    // The option's own message names the option; in a file the key is what the reader sees.
    if (p && p->starts_with(setting.option)) p->replace(0, setting.option.size(), key);
    return p;
}

void ApplySetting(Options& o, const SettingOption& setting, const std::string& value) {
    if (setting.flag ? ParseOnOff(value) != true : value.empty()) return;
    const Entry* e = FindOption(setting.option);
    if (!e) return;
    if (e->row) {
        o.rowOptions.Set(e->row->name, setting.flag ? std::string() : value);
    } else if (e->apply) {
        e->apply(o, value);
    }
}

std::string HelpText() {
    std::string radios;
    for (const RadioRow& row : RadioRows()) {
        radios += HelpRow(std::string(row.name) + (row.argument.empty() ? "" : ":" + std::string(row.argument)), row.help);
    }
    std::string outputs;
    for (const OutputRow& row : OutputRows()) outputs += HelpRow(std::string(row.name), row.help);
    std::string sensors;
    for (const SensorRow& row : SensorRows()) sensors += HelpRow(std::string(row.name), row.help);
    // The settings files' paragraph leads the options, which it is about.
    std::string options = R"(Settings ("key = value" lines) come from /etc/zelto-face/settings.txt, then the user's
$XDG_CONFIG_HOME/zelto-face/settings.txt (else ~/.config/zelto-face/settings.txt), then
--settings FILE, each over the one before, and the command line over all ($ZELTO_FACE_SYSCONFDIR
stands for /etc). Either of the first two may be missing; a bad one is left out with one line
and the others stand. Besides the face's tunables they hold what a robot keeps from run to run:
the radio and its adapter, the sensors, the demo at start, the window's size, fullscreen,
rotation, pointer and kiosk, the frame rate and the log level. --print-settings prints every key
with where its value comes from.

)";
    for (const Entry& row : Entries()) {
        std::string help(row.help);
        if (const auto at = help.find("{radios}"); at != std::string::npos) help.replace(at, 8, RadioChoices());
        if (const auto at = help.find("{sensors}"); at != std::string::npos) help.replace(at, 9, SensorChoices());
        options += HelpRow(std::string(LongName(row)) + (row.value.empty() ? "" : " " + std::string(row.value)), help);
    }
    return R"(usage: zelto-face [options]

Starts as the app does: the main screen, with its help tour on the first run. It lists the
dongles it finds; tap one, then Connect, and the dongle drives the face until Back or until the
link drops. Five taps on the "Zelto Face" title, or 30 seconds without input, start preview mode:
the face without a robot, where taps on its left half change the mood and taps on its right half
the eye colour. Back returns to the main screen. With --demo (or --scenario) a dongle drives the
face from the start.

Dongles come from the radio (--radio):
)" + radios + R"(
The face shows on the output:
)" + outputs + R"(
The device's readings come from (--sensors; default: headless for a headless run, else linux
where this device has an IIO accelerometer, iio-sensor-proxy or GeoClue2, else sdl):
)" + sensors + R"(
With a display it opens a window and runs until the window is closed or Escape is pressed.
Without one (or with --headless, or with --input-script) it runs headless and writes PNG frames
to a folder, which it names when it ends. A headless run without an input script or a dongle
plays a built-in tour of the app (main screen, preview mode, three moods, two eye colours, back)
and lists the frame of each step in steps.txt; a headless dongle run plays its scenario once
(the demo: a minute of face time, a few seconds of real time).

)" + options + R"(
Exit status: 0 when the run ended normally, 1 when a scenario's expect line failed, 2 for bad
input (an unknown option, a bad settings, scenario or input-script file, a missing asset), 3 when
an output (a frame, the trace, tour.txt, steps.txt, sounds.txt) could not be written, each named
in one line (1 wins over 3), 4 when a kiosk (--kiosk) has no window to show the face in.
)";
}

}  // namespace app
