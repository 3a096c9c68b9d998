#pragma once
// The command-line options a row of a table owns (a radio's, a sensor source's, an output's):
// the row declares each one, its --help line and the check of its value, and reads the values
// given when it makes its object. The command line takes them with the app's own options.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace app {

using Problem = std::optional<std::string>;  // a one-line message, or nothing when the value is good

// The key an option has in the settings files, where the option is one a robot keeps from run
// to run (its radio, its window); empty key: the option is the command line's alone. A flag's
// value there is on or off; another's is what the option takes, and empty is the default.
struct SettingKey {
    std::string_view key;           // "window.rotate"
    std::string_view doc;           // its comment in --print-settings; empty: the option's help
    std::string_view shownDefault;  // what --print-settings shows for the default; a flag's is off
};

struct RowOption {
    std::string_view name;         // "--adapter"
    std::string_view value;        // what the value is called in --help; empty for a flag
    std::string_view help;         // one line for --help
    std::string_view listedAfter;  // the option --help lists it after (a table row's or another row's)
    Problem (*check)(const std::string& value) = nullptr;  // nothing: every value is good
    // Refused when the command line picks another row of its kind and none of the rows that
    // declare it ("--adapter is for --radio bluez"); an output's are taken whichever shows.
    bool onlyWithItsRow = true;
    SettingKey setting{};
};

// An option the settings files may set too: one with a SettingKey.
struct SettingOption {
    SettingKey setting;
    std::string_view option;  // its long name, "--rotate"
    bool flag = false;        // on or off in a file
    std::string_view help;    // the option's --help line
};

// "on" and "off" and their other spellings (yes, no, true, false, 1, 0), or nothing.
inline std::optional<bool> ParseOnOff(std::string_view value) {
    for (std::string_view on : {"on", "yes", "true", "1"}) {
        if (value == on) return true;
    }
    for (std::string_view off : {"off", "no", "false", "0"}) {
        if (value == off) return false;
    }
    return std::nullopt;
}

// The values the command line gave the rows' options, by name; a flag's is empty.
class RowValues {
public:
    void Set(std::string_view name, std::string value) { values_.insert_or_assign(std::string(name), std::move(value)); }
    bool has(std::string_view name) const { return values_.find(name) != values_.end(); }
    std::optional<std::string> value(std::string_view name) const {
        const auto it = values_.find(name);
        return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Shared by the BlueZ radio and the Linux sensors, which both talk D-Bus.
inline constexpr RowOption kBusOption{
    "--bus", "ADDRESS", "bluez and linux sensors: this D-Bus instead of the system bus (tests: a private bus)", "--sensors",
    [](const std::string& v) -> Problem {
        if (v.empty()) return std::string("--bus needs a D-Bus address, like unix:path=/run/user/1000/bus");
        return std::nullopt;
    }};

}  // namespace app
