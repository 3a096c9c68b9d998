#pragma once
// The command line of zelto-fake-bluez.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "FakeBluez.h"

namespace fake_bluez {

struct FakeCommandLine {
    FakeOptions fake;
    std::string bus;                          // the bus to serve org.bluez on
    std::optional<std::string> scenarioFile;  // none: the built-in demo show
    std::optional<int> sessions;              // exit once this many sessions have ended
    std::optional<double> timeout;            // stop after this many seconds (failing if sessions are due)
    bool help = false;
};

struct FakeCommandLineParse {
    std::optional<FakeCommandLine> options;
    std::string error;  // one line naming the argument
};

FakeCommandLineParse ParseFakeCommandLine(std::span<const std::string_view> arguments);
std::string FakeHelpText();

}  // namespace fake_bluez
