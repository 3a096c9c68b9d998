#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace app {
namespace {

constexpr int kMaxSide = 8192;

template <typename T>
std::optional<T> Whole(std::string_view s) {
    T value{};
    if (s.empty() || s.front() == '+') return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

CommandLineParse ParseCommandLine(std::span<const std::string_view> arguments) {
    CommandLineParse result;
    Options o;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view arg = arguments[i];
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        const std::string name(arg);
        // The option's value: inline after '=', or the next argument.
        auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            if (i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };

        if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "--headless" || arg == "--print-settings" ||
            arg == "--demo" || arg == "--realtime" || arg == "--bluetooth-off" || arg == "--full-redraw") {
            if (inlineValue) return fail(name + " takes no value");
            if (arg == "--full-redraw") o.fullRedraw = true;
            if (arg == "--realtime") o.realtime = true;
            if (arg == "--bluetooth-off") o.bluetoothOff = true;
            if (arg == "--help" || arg == "-h") o.help = true;
            if (arg == "--version") o.version = true;
            if (arg == "--headless") o.headless = true;
            if (arg == "--print-settings") o.printSettings = true;
            if (arg == "--demo") o.demo = true;
            continue;
        }
        const bool known = arg == "--frames" || arg == "--seconds" || arg == "--fps" || arg == "--screenshot-every" ||
                           arg == "--out" || arg == "--seed" || arg == "--size" || arg == "--settings" ||
                           arg == "--input-script" || arg == "--scenario" || arg == "--trace" || arg == "--radio" ||
                           arg == "--answer-dialogs";
        if (!known) {
            if (arg.starts_with("-")) return fail("unknown option '" + std::string(arguments[i]) + "' (see --help)");
            return fail("unexpected argument '" + name + "' (see --help)");
        }
        const auto v = value();
        if (!v) return fail(name + " needs a value");
        const std::string text(*v);
        if (arg == "--frames") {
            const auto n = Whole<long>(*v);
            if (!n || *n < 1 || *n > 100'000'000) return fail("--frames needs a whole number from 1 to 100000000, not '" + text + "'");
            o.frames = *n;
        } else if (arg == "--seconds") {
            const auto s = Whole<double>(*v);
            if (!s || !std::isfinite(*s) || *s <= 0 || *s > 1e6) return fail("--seconds needs a number above 0 and at most 1000000, not '" + text + "'");
            o.seconds = *s;
        } else if (arg == "--fps") {
            const auto n = Whole<int>(*v);
            if (!n || *n < 1 || *n > 240) return fail("--fps needs a whole number from 1 to 240, not '" + text + "'");
            o.fps = *n;
        } else if (arg == "--screenshot-every") {
            const auto n = Whole<int>(*v);
            if (!n || *n < 1) return fail("--screenshot-every needs a whole number of frames from 1 up, not '" + text + "'");
            o.screenshotEvery = *n;
        } else if (arg == "--seed") {
            const auto n = Whole<std::uint32_t>(*v);
            if (!n) return fail("--seed needs a whole number from 0 to 4294967295, not '" + text + "'");
            o.seed = *n;
        } else if (arg == "--size") {
            const auto x = v->find('x');
            const auto w = x == std::string_view::npos ? std::nullopt : Whole<int>(v->substr(0, x));
            const auto h = x == std::string_view::npos ? std::nullopt : Whole<int>(v->substr(x + 1));
            if (!w || !h) return fail("--size needs WIDTHxHEIGHT in pixels, like 1280x720, not '" + text + "'");
            if (*w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide) {
                return fail("--size " + text + " is out of range: width and height must be from 1 to 8192");
            }
            o.width = *w;
            o.height = *h;
            o.sizeGiven = true;
        } else if (arg == "--radio") {
            if (text == "loopback") {
                o.radio = Options::Radio::Loopback;
            } else if (text == "host") {
                o.radio = Options::Radio::Host;
            } else if (text.starts_with("script:") && text.size() > 7) {
                if (o.scenarioFile) return fail("give the scenario once: --radio script:FILE or --scenario FILE");
                o.radio = Options::Radio::Script;
                o.scenarioFile = text.substr(7);
            } else {
                return fail("--radio needs loopback, host or script:FILE, not '" + text + "'");
            }
        } else if (arg == "--answer-dialogs") {
            o.dialogAnswers = text;
        } else {
            if (text.empty()) return fail(name + " needs a file or folder name");
            if (arg == "--scenario" && o.radio == Options::Radio::Script) {
                return fail("give the scenario once: --radio script:FILE or --scenario FILE");
            }
            if (arg == "--out") o.outDir = text;
            if (arg == "--settings") o.settingsFile = text;
            if (arg == "--input-script") o.inputScript = text;
            if (arg == "--scenario") o.scenarioFile = text;
            if (arg == "--trace") o.traceFile = text;
        }
    }
    if (o.frames && o.seconds) return fail("give either --frames or --seconds, not both");
    if (o.demo && o.scenarioFile) return fail("give either --demo or --scenario, not both");
    if ((o.demo || o.scenarioFile) && o.radio && o.radio != Options::Radio::Script) {
        return fail(std::string(o.demo ? "--demo" : "--scenario") + " plays a scripted dongle; it does not go with --radio " +
                    (o.radio == Options::Radio::Host ? "host" : "loopback"));
    }
    if (o.bluetoothOff && (o.demo || o.scenarioFile || (o.radio && o.radio != Options::Radio::Loopback))) {
        return fail("--bluetooth-off is for --radio loopback");
    }
    result.options = std::move(o);
    return result;
}

std::string HelpText() {
    return R"(usage: zelto-face [options]

Starts as the app does: the main screen, with its help tour on the first run. It lists the
dongles it finds; tap one, then Connect, and the dongle drives the face until Back or until the
link drops. Five taps on the "Zelto Face" title, or 30 seconds without input, start preview mode:
the face without a robot, where taps on its left half change the mood and taps on its right half
the eye colour. Back returns to the main screen. With --demo (or --scenario) a dongle drives the
face from the start.

Dongles come from the radio (--radio):
  loopback               the default: virtual dongles on this machine, each one a running
                         zelto-dongle-sim (in $ZELTO_DONGLE_DIR, else $XDG_RUNTIME_DIR/zelto-dongles,
                         else /tmp/zelto-dongles-<uid>)
  host                   no radio (the development host): a made-up list of dongles, and
                         connecting goes straight to the face
  script:FILE            one dongle that plays the scenario FILE and is connected at start
                         (the same as --scenario FILE)

With a display it opens a window and runs until the window is closed or Escape is pressed.
Without one (or with --headless, or with --input-script) it runs headless and writes PNG frames
to a folder, which it names when it ends. A headless run without an input script or a dongle
plays a built-in tour of the app (main screen, preview mode, three moods, two eye colours, back)
and lists the frame of each step in steps.txt; a headless dongle run plays its scenario once
(the demo: a minute of face time, a few seconds of real time).

  --headless             no window, even when a display is there
  --demo                 the built-in demo dongle drives the face through every pose, animation,
                         focus goal and colour, and repeats
  --scenario FILE        a dongle that plays this scenario drives the face (not with --demo)
  --radio KIND           loopback, host or script:FILE (above)
  --bluetooth-off        loopback: the simulated Bluetooth starts off (the app asks to turn it on)
  --full-redraw          draw and present every frame whole, not only what changed (to compare)
  --realtime             headless: keep face time to the wall clock, as a window does (for a
                         dongle at the other end of a socket, which runs in real time)
  --answer-dialogs LIST  headless: answer native dialogs in turn with these button labels
                         ("dismiss" closes one without a button), e.g. Yes,OK
  --frames N             stop after N frames
  --seconds S            stop after S seconds of face time (not both)
  --fps N                frames per second (default 30; headless steps exactly 1/N s)
  --screenshot-every K   write every K-th frame as PNG (headless default: 15)
  --out DIR              folder for frames, sounds.txt, steps.txt (default: a new one in /tmp)
  --seed N               random seed (default 1): same seed, same run
  --size WxH             screen size in pixels, 1 to 8192 each (default 1280x720)
  --settings FILE        tunables, "key = value" lines (see --print-settings)
  --input-script FILE    timed taps, presses, keys and sensor readings (runs headless); lines
                         "# step <time> <name> <words>" also write that frame and list it
  --trace FILE           write one JSON line per frame: emotion weights, focus goals, colours,
                         clip weights, eye and lid rotations
  --development          development flavour: diagnostic log lines, shortcuts, overlay
  --release              release flavour (the default unless built otherwise)
  --development-host     the desktop without a radio: simulated dongles and readings
  --print-settings       print a settings file with every key at its default, and exit
  --version              print the version and exit
  --help                 print this and exit

Exit status: 0 when the run ended normally, 1 when a scenario's expect line failed, 2 for bad
input (an unknown option, a bad settings, scenario or input-script file, a missing asset).
)";
}

}  // namespace app
