#pragma once
// The radios the app can drive the face with, one row each: the name --radio takes, a line for
// --help, the options it owns, and how to make it. Adding a radio is a folder under
// platform/radio/ and a row here.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/RowOptions.h"
#include "platform/radio/Scenario.h"

namespace engine {
class BlePlugin;
class MessagePump;
}  // namespace engine

namespace app {

struct Inputs;
struct Options;

// What a row may need to make its radio, from the command line and the files it names.
struct RadioRequest {
    std::optional<platform::radio::Scenario> scenario;  // the scripted dongle's, already read
    std::string scenarioName;                           // the file, or "the built-in demo"
    double supervisionTimeout = 6;                      // seconds a connected dongle may stay silent
    RowValues options;                                  // the rows' options given (a row reads its own)
};

// A made radio, as the run sees it: the plugin to install, its message pump, and the few things
// a run asks of a scripted dongle (the rest of the run knows no kind of radio).
class Radio {
public:
    virtual ~Radio() = default;
    virtual engine::BlePlugin& plugin() = 0;
    virtual engine::MessagePump* pump() { return nullptr; }  // delivered between frames
    // The dongle the app connects to at start, as if the user had picked it; none by default.
    virtual std::optional<std::pair<std::string, std::string>> connectAtStart() const { return std::nullopt; }
    // Face time a headless run plays when nothing else sets its length; nothing: its input's.
    virtual std::optional<double> headlessSeconds() const { return std::nullopt; }
    virtual bool listsNearbyDongles() const { return false; }  // real ones, that a tour can connect to
    virtual void Finish() {}  // the run is over: what was still expected is settled
    // The exit status it asks for (1 when an expectation failed, with a line saying so), or 0.
    virtual int ExitStatus() const { return 0; }
};

struct RadioRow {
    std::string_view name;      // what --radio takes
    std::string_view argument;  // "FILE" when it takes "name:FILE"; empty when it takes nothing
    std::string_view help;      // one line for --help
    std::span<const RowOption> options;
    std::unique_ptr<Radio> (*make)(RadioRequest request);
};

std::span<const RadioRow> RadioRows();

// The radio the command line picks (ChosenRadio), made with what it needs from the options and
// the files read; the scenario moves out of in. Nothing when the row cannot make one.
// name gets the row's name, why what "auto" went by (empty when the options named the radio).
std::unique_ptr<Radio> MakeChosenRadio(const Options& o, Inputs& in, std::string* name = nullptr, std::string* why = nullptr);

// What "auto" picks: bluez where bluetoothd answers on the bus the options name (the system bus
// by default), else loopback; why says what was found. It asks the bus each time.
std::string AutoRadio(const RowValues& options, std::string* why = nullptr);

const RadioRow& RadioNamed(std::string_view name);  // a name of the table; it is there

// The row a --radio value names (its argument, if any, in argument), or nothing.
const RadioRow* FindRadio(std::string_view value, std::string* argument = nullptr);

// "loopback, host or script:FILE": the values --radio takes, for messages.
std::string RadioChoices();

}  // namespace app
