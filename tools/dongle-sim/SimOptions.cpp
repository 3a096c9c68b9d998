/*
 * Turns the command line into a SimOptions or into one error line. ParseSimOptions lets
 * toolcli::Read split the arguments by the kOptions table, then converts the values one by one,
 * handing the structured ones to ParseMisbehaviour and ParseService. Those helpers and the option
 * branches throw Bad on a value they refuse, and ParseSimOptions catches it and puts its message
 * in the result. Options may come in any order, so rules between several of them are checked after
 * the loop. The help text is kept by hand beside the table.
 */
#include "SimOptions.h"

#include <charconv>
#include <cmath>

#include "ToolArguments.h"
#include "engine/NumberText.h"
#include "platform/radio/loopback/DongleDirectory.h"

namespace dongle_sim {
namespace {

// Carries a finished error message from wherever a value is refused to the catch in
// ParseSimOptions, so the helpers can return plain values.
struct Bad {
    std::string message;
};

// The whole text must be the number: "12x", an empty value and "+5" give nullopt, because
// from_chars takes no leading plus and must stop exactly at the end. A value too large for long
// fails through ec.
std::optional<long> Integer(std::string_view s) {
    long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Infinity and NaN are refused here because the callers' range checks would let them through: NaN
// < 0 is false, and so is infinity < 0.
std::optional<double> Number(std::string_view s) {
    const auto v = engine::ParseNumber(s);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Looks at the characters and the length, not at where the dashes stand, so a short form such as
// 180F passes as well as the 36-character one.
bool PlainUUID(std::string_view u) {
    if (u.empty() || u.size() > 36) return false;
    for (char c : u) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-')) return false;
    }
    return true;
}

// KIND@SECONDS, or flood@SECONDS:COUNT
Misbehaviour ParseMisbehaviour(std::string_view text) {
    // Splits at the first '@', then at a ':' in what follows. "flood@5:200" gives kind "flood" and
    // rest "5:200"; the count 200 is taken off, and rest "5" becomes the time.
    const auto at = text.find('@');
    if (at == std::string_view::npos) throw Bad{"--misbehave '" + std::string(text) + "' needs KIND@SECONDS"};
    const std::string_view kind = text.substr(0, at);
    std::string_view rest = text.substr(at + 1);
    Misbehaviour m;
    if (kind == "drop") {
        m.kind = Misbehaviour::Kind::Drop;
    } else if (kind == "garbage") {
        m.kind = Misbehaviour::Kind::Garbage;
    } else if (kind == "oversize") {
        m.kind = Misbehaviour::Kind::Oversize;
    } else if (kind == "half-frame") {
        m.kind = Misbehaviour::Kind::HalfFrame;
    } else if (kind == "flood") {
        m.kind = Misbehaviour::Kind::Flood;
    } else {
        throw Bad{"--misbehave: unknown kind '" + std::string(kind) +
                  "' (drop, garbage, oversize, half-frame or flood)"};
    }
    // The kind has to be known by now, since a count is refused for the others. Without a colon
    // m.count keeps its default.
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        if (m.kind != Misbehaviour::Kind::Flood) throw Bad{"--misbehave: only a flood takes a count"};
        const auto count = Integer(rest.substr(colon + 1));
        // The upper bound also keeps the value inside an int for the cast below.
        if (!count || *count < 1 || *count > 10000000) throw Bad{"--misbehave: flood count must be 1..10000000"};
        m.count = static_cast<int>(*count);
        rest = rest.substr(0, colon);
    }
    const auto seconds = Number(rest);
    // Zero is allowed and means the moment the face subscribes.
    if (!seconds || *seconds < 0) throw Bad{"--misbehave: '" + std::string(rest) + "' is not a number of seconds"};
    m.at = *seconds;
    return m;
}

// UUID or UUID=CHAR,CHAR
ExtraService ParseService(std::string_view text) {
    ExtraService s;
    const auto eq = text.find('=');
    // Without '=' eq is npos, and substr then takes the whole text as the UUID.
    s.uuid = std::string(text.substr(0, eq));
    if (!PlainUUID(s.uuid)) throw Bad{"--service: '" + s.uuid + "' is not a UUID"};
    if (eq != std::string_view::npos) {
        std::string_view list = text.substr(eq + 1);
        // Takes one characteristic off the front per turn. "180F=2A19,2A1B" yields 2A19, then
        // 2A1B, then an empty list ends it. A leading or doubled comma leaves an empty item, which
        // PlainUUID refuses; nothing after the '=' means no characteristics.
        while (!list.empty()) {
            const auto comma = list.find(',');
            const std::string_view c = list.substr(0, comma);
            if (!PlainUUID(c)) throw Bad{"--service: '" + std::string(c) + "' is not a UUID"};
            s.characteristics.emplace_back(c);
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        }
    }
    return s;
}

// The number is how many values the option takes. An option added here also needs a branch in
// ParseSimOptions, which has no final else and would otherwise accept it and do nothing, and a
// line in SimHelpText.
const toolcli::Option kOptions[] = {
    {"-h,--help", 0},    {"--name", 1},     {"--suffix", 1},     {"--address", 1}, {"--rssi", 1},
    {"--steady-rssi", 0}, {"--scenario", 1}, {"--service", 1},    {"--no-dongle-service", 0},
    {"--misbehave", 1},  {"--sessions", 1}, {"--timeout", 1},    {"--dir", 1},     {"--quiet", 0},
    {"--radio", 1},      {"--bus", 1},
};

}  // namespace

// Fills either options or error. A single-valued option given twice keeps the last value, while
// --service and --misbehave add up. --help does not end the parsing, so a bad argument beside it
// is still an error.
SimOptionsParse ParseSimOptions(std::span<const std::string_view> args) {
    SimOptionsParse result;
    SimOptions o;
    // Kept apart from o until the loop is done: whether they were given matters for the name
    // rules, and an absent address or rssi must leave the default of the configuration alone.
    std::optional<std::string> name, suffix, address;
    std::optional<long> rssi;
    const toolcli::Arguments read = toolcli::Read(kOptions, args);
    if (read.fault == toolcli::Arguments::Fault::Unknown) {
        result.error = "unknown argument '" + read.faulty + "' (try --help)";
        return result;
    }
    if (read.fault == toolcli::Arguments::Fault::NoValue) {
        result.error = read.faulty + " needs a value";
        return result;
    }
    try {
        for (const toolcli::Given& given : read.given) {
            const std::string_view a = given.name;
            // Options without a value have nothing in values, so index 0 may not be read for them.
            const std::string_view v = given.values.empty() ? std::string_view{} : std::string_view(given.values[0]);
            if (a == "--help") {
                o.help = true;
            } else if (a == "--name") {
                name = std::string(v);
            } else if (a == "--suffix") {
                suffix = std::string(v);
            } else if (a == "--address") {
                address = std::string(v);
                if (!platform::radio::loopback::ValidAddress(*address)) {
                    throw Bad{"--address '" + *address + "' is not six hex bytes joined by ':'"};
                }
            } else if (a == "--rssi") {
                rssi = Integer(v);
                if (!rssi || *rssi < -127 || *rssi > 20) throw Bad{"--rssi '" + std::string(v) + "' must be -127..20"};
            } else if (a == "--steady-rssi") {
                o.dongle.varyRssi = false;
            } else if (a == "--scenario") {
                o.scenarioFile = std::string(v);
            } else if (a == "--service") {
                o.dongle.extraServices.push_back(ParseService(v));
            } else if (a == "--no-dongle-service") {
                o.dongle.dongleService = false;
            } else if (a == "--misbehave") {
                o.dongle.misbehaviours.push_back(ParseMisbehaviour(v));
            } else if (a == "--sessions") {
                const auto n = Integer(v);
                // The cap of a million keeps the cast to int in range.
                if (!n || *n < 1 || *n > 1000000) throw Bad{"--sessions '" + std::string(v) + "' must be 1 or more"};
                o.sessions = static_cast<int>(*n);
            } else if (a == "--timeout") {
                const auto s = Number(v);
                // Zero is refused here, unlike for --misbehave, since a run of no length would do
                // nothing.
                if (!s || *s <= 0) throw Bad{"--timeout '" + std::string(v) + "' is not a number of seconds"};
                o.timeout = *s;
            } else if (a == "--dir") {
                o.directory = std::string(v);
            } else if (a == "--quiet") {
                o.dongle.quiet = true;
            } else if (a == "--radio") {
                if (v != "loopback" && v != "bluez") throw Bad{"--radio needs loopback or bluez, not '" + std::string(v) + "'"};
                o.bluez = v == "bluez";
            } else if (a == "--bus") {
                o.bus = std::string(v);
                if (o.bus->empty()) throw Bad{"--bus needs a D-Bus address"};
            }
        }
        // Compared after the loop, so the order of the two on the command line makes no
        // difference.
        if (name && suffix) throw Bad{"--name and --suffix cannot both be given"};
        // With --suffix 7 the name is ZeltoDongle7, with neither option ZeltoDongleSIM; --name
        // replaces prefix and suffix together.
        o.dongle.name = name ? *name : std::string(kDefaultNamePrefix) + (suffix ? *suffix : std::string(kDefaultSuffix));
        // The length is counted in bytes, so a letter that takes two bytes in UTF-8 uses two of
        // the 64.
        if (o.dongle.name.empty() || o.dongle.name.size() > 64) throw Bad{"the name must have 1 to 64 characters"};
        for (const char ch : o.dongle.name) {
            // Where char is signed, the bytes of a UTF-8 letter are negative and would count as
            // below 0x20 without this cast.
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c == 0x7F) throw Bad{"the name may not hold control characters"};
        }
        if (address) o.dongle.address = *address;
        if (o.bus && !o.bluez) throw Bad{"--bus is for --radio bluez"};
        // With bluez there is no local directory to serve from, and the misbehaviours belong to
        // the loopback server. If both were given, the message names --dir.
        if (o.bluez && (o.directory || !o.dongle.misbehaviours.empty())) {
            throw Bad{std::string(o.directory ? "--dir" : "--misbehave") + " is for --radio loopback"};
        }
        if (rssi) o.dongle.rssi = static_cast<int>(*rssi);
    } catch (const Bad& bad) {
        result.error = bad.message;
        return result;
    }
    // Reached only when nothing was refused, so a result with an error has no options.
    result.options = std::move(o);
    return result;
}

// The defaults and ranges named in the text are written out again here; a change to the constants
// or checks above has to be made in both places.
std::string SimHelpText() {
    return R"(zelto-dongle-sim: a virtual robot dongle for the face, over a local socket.

It serves one dongle in the per-user dongle directory, where the face's loopback radio finds it
when it searches. Each time a face connects and subscribes, it runs the scenario: timed pings,
SYNC writes and reads, resets, checked against the scenario's expect lines. Everything sent and
received is printed.

  --name NAME            the advertised name (default ZeltoDongle followed by the suffix)
  --suffix XYZ           the suffix of the default name (default SIM)
  --address AA:BB:..     the dongle's address (default: one made from the name, always the same)
  --rssi N               the signal strength advertised, -127..20 (default -60) ...
  --steady-rssi          ... exactly, instead of a few dB either side
  --scenario FILE        the scenario to run (default: the built-in demo show)
  --service UUID[=C,..]  offer another service, with these characteristics (repeatable)
  --no-dongle-service    do not offer the dongle's own service
  --misbehave KIND@T     at T seconds after the face subscribed: drop (the link), garbage,
                         oversize (a frame over the size limit), half-frame (then silence),
                         flood[@T:N] (N pings, default 100000, each answer checked in order);
                         repeatable
  --sessions N           exit once N sessions have ended
  --timeout S            stop after S seconds; a failure when --sessions have not all ended
  --dir PATH             the dongle directory (default $ZELTO_DONGLE_DIR, else
                         $XDG_RUNTIME_DIR/zelto-dongles, else /tmp/zelto-dongles-<uid>)
  --quiet                print sessions, failures and the summary only
  --radio bluez          instead of a local socket, advertise for real through bluetoothd
                         (GattManager1.RegisterApplication, LEAdvertisingManager1); a session
                         runs from the face's StartNotify to its StopNotify
  --bus ADDRESS          bluez: the D-Bus bluetoothd is on (default: the system bus)
  --help                 this text

Exit status: 0 every expectation met; 1 an expectation failed, a flood was answered out of
order, or --timeout came before --sessions; 2 bad arguments or the dongle could not be served.
)";
}

}  // namespace dongle_sim
