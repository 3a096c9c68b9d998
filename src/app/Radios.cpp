/*
 * Turns the name of a radio into a made one: a static table pairs each name with its help, options
 * and make function, and small adapter classes put the platform radios behind the one interface a
 * run uses. MakeChosenRadio gathers a request from the options and the files read, settles the
 * name, and hands the request to that row's make function, which may answer with nothing.
 * FindRadio and RadioChoices read the same table for command-line values and messages, so a new
 * row shows up in both. Table order counts: lookups run from the top and the first row is the
 * fallback.
 */
#include "app/Radios.h"

#include <cstdio>
#include <utility>

#include "app/CommandLine.h"
#include "app/Inputs.h"
#include "engine/Build.h"
#include "platform/radio/bluez/BluezProbe.h"
#include "platform/radio/bluez/BluezRadio.h"
#include "platform/radio/host/HostRadio.h"
#include "platform/radio/loopback/LoopbackRadio.h"
#include "platform/radio/script/ScriptedRadio.h"

namespace app {
namespace {

// One object serves as both plugin and message pump, so the two references stay valid exactly as
// long as this radio does.
class Loopback final : public Radio {
public:
    // Inside this class Options means the static function below, which hides the struct
    // app::Options.
    explicit Loopback(const RadioRequest& r) : radio_(Options(r)) {}
    engine::BlePlugin& plugin() override { return radio_; }
    engine::MessagePump* pump() override { return &radio_; }
    bool listsNearbyDongles() const override { return true; }

private:
    static platform::radio::loopback::LoopbackRadio::Options Options(const RadioRequest& r) {
        platform::radio::loopback::LoopbackRadio::Options o;
        // A flag is stored with an empty value, so its presence is what counts: with
        // --bluetooth-off given, has() is true and bluetoothOn becomes false.
        o.bluetoothOn = !r.options.has("--bluetooth-off");
        o.supervisionTimeout = r.supervisionTimeout;
        return o;
    }
    platform::radio::loopback::LoopbackRadio radio_;
};

// The development host's made-up dongles and readings are the components' own, behind the
// build's flag: the radio sets it while it is the run's and puts back what was there.
class Host final : public Radio {
public:
    // The old flag is saved first, then radio_ is constructed, and only then does the body set the
    // flag, so radio_'s constructor still runs under the old value.
    Host() : wasDevelopmentHost_(engine::Build::isDevelopmentHost()) { engine::Build::SetDevelopmentHost(true); }
    ~Host() override { engine::Build::SetDevelopmentHost(wasDevelopmentHost_); }
    // A copy would put the saved flag back a second time, at a moment when another Host may still
    // need it set.
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    engine::BlePlugin& plugin() override { return radio_; }

private:
    bool wasDevelopmentHost_;
    platform::radio::HostRadio radio_;
};

class Bluez final : public Radio {
public:
    explicit Bluez(const RadioRequest& r) : radio_(platform::radio::bluez::MakeBluezRadio(Options(r))) {}
    engine::BlePlugin& plugin() override { return *radio_; }
    engine::MessagePump* pump() override { return radio_.get(); }
    bool listsNearbyDongles() const override { return true; }

private:
    // AutoRadio reads the same two options with the same fallbacks, so the probe and the radio
    // made after it look at the same bus and adapter. Change the two together.
    static platform::radio::bluez::BluezOptions Options(const RadioRequest& r) {
        platform::radio::bluez::BluezOptions o;
        o.busAddress = r.options.value("--bus").value_or("");
        o.adapter = r.options.value("--adapter").value_or("");
        return o;
    }
    std::unique_ptr<platform::radio::bluez::BluezRadio> radio_;
};

class Script final : public Radio {
public:
    Script(platform::radio::Scenario scenario, std::string name) : radio_(std::move(scenario)), name_(std::move(name)) {
        // Reports each failure as it happens; ExitStatus adds the total at the end. The lambda
        // captures nothing, so it does not depend on this object's address.
        radio_.onFailure = [](const std::string& message) { std::fprintf(stderr, "zelto-face: scenario %s\n", message.c_str()); };
    }
    engine::BlePlugin& plugin() override { return radio_; }
    engine::MessagePump* pump() override { return &radio_; }
    // Name first, device second. StartRecording passes the two to Remember in the opposite order.
    std::optional<std::pair<std::string, std::string>> connectAtStart() const override {
        return std::pair{radio_.scenario().name, radio_.scenario().device};
    }
    // With repeatAt at 20 a headless run plays 20 s, one round; a scenario of 10 s that does not
    // repeat plays 12 s.
    std::optional<double> headlessSeconds() const override {
        const auto& played = radio_.scenario();
        // A scenario that does not repeat gets a moment after its last step to show it.
        return played.repeatAt ? *played.repeatAt : played.duration() + 2;
    }
    // Has to come before ExitStatus, since settling what was still expected can add to the failure
    // count read there.
    void Finish() override { radio_.Finish(); }
    int ExitStatus() const override {
        if (radio_.failureCount() == 0) return 0;
        std::fprintf(stderr, "zelto-face: %zu expectation(s) of %s failed\n", radio_.failureCount(), name_.c_str());
        return 1;
    }

private:
    platform::radio::ScriptedRadio radio_;
    std::string name_;
};

const RowOption kLoopbackOptions[] = {
    {"--bluetooth-off", "", "loopback: the simulated Bluetooth starts off (the app asks to turn it on)", "--radio"},
};

Problem AdapterName(const std::string& v) {
    // The length limits leave room for one to three digits: hci0 and hci999 pass, hci1234 is too
    // long. The lower limit is needed because the digit search on a bare "hci" starts at its end,
    // finds nothing wrong and would let it through. In hci1a the search stops at the a, so it is
    // refused.
    const bool hci = v.size() > 3 && v.size() <= 6 && v.starts_with("hci") && v.find_first_not_of("0123456789", 3) == std::string::npos;
    if (!hci) return "--adapter needs an adapter name like hci0, not '" + v + "'";
    return std::nullopt;
}

const RowOption kBluezOptions[] = {
    kBusOption,
    {"--adapter",
     "hciN",
     "bluez: the adapter to use (default: the first there is)",
     "--bus",
     AdapterName,
     true,
     {"radio.adapter", "bluez: the adapter to use, like hci1; empty for the first there is", ""}},
};

// Lookups compare names in full, so a row's place matters only for the first one, which RadioNamed
// falls back to, and for the order in which RadioChoices lists them.
const RadioRow kRadios[] = {
    // Never made itself: ChosenRadio picks one of the others by it.
    {"auto", "",
     "the default: bluez where bluetoothd answers on the system bus (an adapter there or one to come), else loopback; "
     "--print-radio and the log say which and why",
     {},
     [](RadioRequest) -> std::unique_ptr<Radio> { return nullptr; }},
    {"loopback", "",
     "virtual dongles on this machine, each one a running zelto-dongle-sim (in $ZELTO_DONGLE_DIR, else "
     "$XDG_RUNTIME_DIR/zelto-dongles, else /tmp/zelto-dongles-<uid>)",
     kLoopbackOptions,
     [](RadioRequest r) -> std::unique_ptr<Radio> { return std::make_unique<Loopback>(r); }},
    {"host", "", "no radio (the development host): a made-up list of dongles, and connecting goes straight to the face",
     {},
     [](RadioRequest) -> std::unique_ptr<Radio> { return std::make_unique<Host>(); }},
    {"bluez", "",
     "real Bluetooth LE on Linux, through bluetoothd on the system bus (--bus ADDRESS or $DBUS_SYSTEM_BUS_ADDRESS for "
     "another bus, --adapter hciN for another adapter than the first)",
     kBluezOptions,
     [](RadioRequest r) -> std::unique_ptr<Radio> { return std::make_unique<Bluez>(r); }},
    {"script", "FILE", "one dongle that plays the scenario FILE and is connected at start (the same as --scenario FILE)",
     {},
     [](RadioRequest r) -> std::unique_ptr<Radio> {
         // Without a scenario there is nothing to play, and the caller gets a null pointer instead
         // of a radio.
         if (!r.scenario) return nullptr;
         return std::make_unique<Script>(std::move(*r.scenario), std::move(r.scenarioName));
     }},
};

}  // namespace

std::span<const RadioRow> RadioRows() { return kRadios; }

std::unique_ptr<Radio> MakeChosenRadio(const Options& o, Inputs& in, std::string* chosen, std::string* because) {
    RadioRequest request;
    // Moving an optional leaves the source holding a moved-from value, so in.scenario still tests
    // true afterwards but must not be played. This happens whichever row is picked; a row other
    // than script just drops it.
    request.scenario = std::move(in.scenario);
    request.scenarioName = in.scenarioName;
    request.supervisionTimeout = in.settings.supervisionTimeout;
    request.options = o.rowOptions;
    std::string why;
    // The flag is read before any radio is made, because making a Host sets it and would change
    // the answer.
    const std::string name = ChosenRadio(o, engine::Build::isDevelopmentHost(), &why);
    if (chosen) *chosen = name;
    if (because) *because = why;
    return RadioNamed(name).make(std::move(request));
}

std::string AutoRadio(const RowValues& options, std::string* why) {
    const auto probe = platform::radio::bluez::ProbeBluez(options.value("--bus").value_or(""), options.value("--adapter").value_or(""));
    if (why) *why = probe.why;
    // The probe's answer alone decides, and its reason is handed out either way, so a fall back to
    // loopback can be explained too.
    return probe.answers ? "bluez" : "loopback";
}

const RadioRow& RadioNamed(std::string_view name) {
    for (const RadioRow& row : kRadios) {
        if (row.name == name) return row;
    }
    // A name not in the table lands on "auto", whose make function returns nothing.
    return kRadios[0];
}

const RadioRow* FindRadio(std::string_view value, std::string* argument) {
    for (const RadioRow& row : kRadios) {
        // A row without an argument must match the whole value, so "host:x" names no row.
        if (row.argument.empty()) {
            if (value == row.name) return &row;
            continue;
        }
        // For "script:a:b" the character at index 6 is the colon, and all after it, "a:b", becomes
        // the argument. The size must exceed 7, so "script" and "script:" are both refused for
        // want of a file. The argument is left untouched when no such row matches.
        if (value.size() > row.name.size() + 1 && value.starts_with(row.name) && value[row.name.size()] == ':') {
            if (argument) *argument = std::string(value.substr(row.name.size() + 1));
            return &row;
        }
    }
    return nullptr;
}

std::string RadioChoices() {
    std::string out;
    const std::size_t n = std::size(kRadios);
    for (std::size_t i = 0; i < n; ++i) {
        // The last name is joined with "or", the earlier ones with commas: "auto, loopback, host,
        // bluez or script:FILE".
        if (i > 0) out += i + 1 == n ? " or " : ", ";
        out += kRadios[i].name;
        if (!kRadios[i].argument.empty()) out += ":" + std::string(kRadios[i].argument);
    }
    return out;
}

}  // namespace app
