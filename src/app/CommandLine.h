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
};

struct CommandLineParse {
    std::optional<Options> options;  // set when the arguments are good
    std::string error;               // one line otherwise, naming the argument
};

CommandLineParse ParseCommandLine(std::span<const std::string_view> arguments);

std::string HelpText();

}  // namespace app
