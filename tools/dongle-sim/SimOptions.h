#pragma once
// The command line of zelto-dongle-sim.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "DongleServer.h"

namespace dongle_sim {

struct SimOptions {
    DongleConfig dongle;
    std::optional<std::string> scenarioFile;  // none: the built-in demo show
    std::optional<std::string> directory;     // none: the usual dongle directory
    std::optional<int> sessions;              // exit once this many sessions have ended
    std::optional<double> timeout;            // stop after this many seconds (failing if sessions are due)
    bool help = false;
    bool bluez = false;                       // --radio bluez: a real advertising dongle through bluetoothd
    std::optional<std::string> bus;           // bluez: the bus bluetoothd is on (default: the system bus)
};

struct SimOptionsParse {
    std::optional<SimOptions> options;
    std::string error;  // one line naming the argument
};

inline constexpr std::string_view kDefaultNamePrefix = "ZeltoDongle";
inline constexpr std::string_view kDefaultSuffix = "SIM";

SimOptionsParse ParseSimOptions(std::span<const std::string_view> arguments);
std::string SimHelpText();

}  // namespace dongle_sim
