#pragma once
// The app's command line. The build-flavour options (--development, --release,
// --development-host) are taken out first by engine::Build::ApplyCommandLine; the rest is parsed
// here. Both "--option value" and "--option=value" are accepted.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

struct Options {
    // Where the dongles come from: virtual dongles on this machine (zelto-dongle-sim over local
    // sockets), none at all (the development host's made-up list), or one scripted dongle.
    enum class Radio { Loopback, Host, Script };

    bool help = false;
    bool version = false;
    bool printSettings = false;

    bool headless = false;               // no window even when a display is there
    bool demo = false;                   // the built-in demo dongle drives the face from the start
    std::optional<long> frames;          // stop after this many frames
    std::optional<double> seconds;       // stop after this much face time
    int fps = 30;
    std::optional<int> screenshotEvery;  // write every K-th frame as PNG
    std::optional<std::string> outDir;   // where frames, the sound log and failures go
    std::uint32_t seed = 1;
    int width = 1280, height = 720;
    bool sizeGiven = false;
    std::optional<std::string> settingsFile;
    std::optional<std::string> inputScript;
    std::optional<std::string> scenarioFile;
    std::optional<std::string> traceFile;

    std::optional<Radio> radio;          // --radio; not given: script with --demo or --scenario,
                                         // host with --development-host, loopback otherwise
    bool fullRedraw = false;             // every frame drawn and presented whole
    bool realtime = false;               // headless: keep face time to the wall clock
    bool bluetoothOff = false;           // loopback: the simulated Bluetooth starts off
    std::optional<std::string> dialogAnswers;  // headless: answers to native dialogs, in order
};

struct CommandLineParse {
    std::optional<Options> options;  // set when the arguments are good
    std::string error;               // one line otherwise, naming the argument
};

CommandLineParse ParseCommandLine(std::span<const std::string_view> arguments);

std::string HelpText();

}  // namespace app
