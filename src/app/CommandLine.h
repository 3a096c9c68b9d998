#pragma once
// The app's command line. The build-flavour options (--development, --release,
// --development-host) are taken out first by engine::Build::ApplyCommandLine; the rest is parsed
// here, by CLI11 under our own messages, with the options the radio, sensor and output rows own
// (RowOptions.h). Both "--option value" and "--option=value" are accepted; a repeated option
// keeps its last value.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/RowOptions.h"
#include "engine/Log.h"

namespace app {

struct Options {
    bool help = false;
    bool version = false;
    bool printSettings = false;
    bool printRadio = false;             // print the radio these options pick, and exit

    bool headless = false;               // no window even when a display is there
    bool demo = false;                   // the built-in demo dongle drives the face from the start
    bool showTours = false;              // a headless dongle run shows the first-run help tours too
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
    std::optional<std::string> recordFile;  // --record: the session with the dongle as a scenario
    bool recordExact = false;            // --record-exact: no wildcards for readings and location
    std::optional<std::string> controlPath;  // --control: a socket for commands, or "-" for standard input

    // --radio: a row of RadioRows() by name (script:FILE also sets scenarioFile). Not given:
    // script with --demo or --scenario, host with --development-host, loopback otherwise.
    std::optional<std::string> radio;
    bool fullRedraw = false;             // every frame drawn and presented whole (to compare)

    // --sensors: a row of SensorRows() by name. Not given: headless for a headless run, else
    // linux where this device has its sensors, else sdl.
    std::optional<std::string> sensors;
    // The options the radio, sensor and output rows own (--adapter, --rotate, ...), for the rows.
    RowValues rowOptions;

    engine::LogLevel logLevel = engine::LogLevel::Info;  // standard error's; --quiet is Error

    // What the command line itself gave, by long name ("--rotate" -> "90"; a flag's is empty):
    // the settings files give way to it (SettingsFiles.h).
    std::map<std::string, std::string, std::less<>> given;
};

struct CommandLineParse {
    std::optional<Options> options;  // set when the arguments are good
    std::string error;               // one line otherwise, naming the argument
};

CommandLineParse ParseCommandLine(std::span<const std::string_view> arguments);

// The radio row's name a run with these options uses; isDevelopmentHost is the build's flag.
// "auto" (the default) asks the bus; why then says what it found (and stays empty otherwise).
std::string ChosenRadio(const Options& options, bool isDevelopmentHost, std::string* why = nullptr);

std::string HelpText();

// The options the settings files may set too (those with a SettingKey), in --help's order.
std::span<const SettingOption> SettingOptions();

// Checks a file's value for the option as the command line would; the message names the key.
// An empty value stands for the default and is good.
Problem CheckSetting(const SettingOption& setting, const std::string& value);

// Gives o the value as the command line would have (a checked one; off and empty: nothing).
void ApplySetting(Options& o, const SettingOption& setting, const std::string& value);

}  // namespace app
