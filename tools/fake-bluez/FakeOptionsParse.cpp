/*
 * Turns the argument list into a FakeCommandLine or into one line of error text. The toolcli
 * reader first splits the arguments by the option table, which settles the known names and how
 * many values each takes; the parser then walks the given options in order and writes them into a
 * local result. The first bad value ends the parse, and the options are handed over only at the
 * very end, so a caller sees either a complete set or an error. Checks that need the whole line,
 * and the default dongles, come after the walk. The help text is kept by hand, so a new option
 * needs a table entry, a branch and a help line.
 */
#include "FakeOptionsParse.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "ToolArguments.h"
#include "engine/NumberText.h"
#include "platform/radio/loopback/DongleDirectory.h"

namespace fake_bluez {
namespace {

// Finite and not negative. NaN has to be refused here: a later range test such as *s > 1e6 is
// false for it and would let it through.
std::optional<double> Number(std::string_view s) {
    const auto v = engine::ParseNumber(s);
    if (!v || !std::isfinite(*v) || *v < 0) return std::nullopt;
    return v;
}

// The whole text must be digits with an optional minus: "12x", " 12" and an empty text give
// nothing, and so does a value too large for long. Negative numbers pass, so each caller checks
// its own range.
std::optional<long> Integer(std::string_view s) {
    long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// 1 to 248 bytes without control characters. The length counts bytes, not characters, and bytes
// from 0x80 up pass, so UTF-8 names are accepted.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > 248) return false;
    for (const char ch : name) {
        // Where char is signed, a byte of a UTF-8 sequence is negative and would fail the < 0x20
        // test without this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// The number is how many values the option takes. An entry with 0 needs its own branch in the
// parser ahead of the final else, which reads values.front(). An entry with 1 and no branch would
// be read as seconds and then dropped.
const toolcli::Option kOptions[] = {
    {"-h,--help", 0},      {"--no-adapter", 0},    {"--powered-off", 0},
    {"--refuse-power", 0}, {"--connect-fails", 0}, {"--wrong-types", 0},
    {"--no-dongles", 0},   {"--quiet", 0},         {"--bus", 1},
    {"--dongle", 1},       {"--scenario", 1},      {"--sessions", 1},
    {"--timeout", 1},      {"--resolve-late", 1},  {"--drop-at", 1},
    {"--restart-at", 1},   {"--flood-at", 1},      {"--start-notify-late", 1},
    {"--no-acquire", 0},
};

}  // namespace

FakeCommandLineParse ParseFakeCommandLine(std::span<const std::string_view> args) {
    FakeCommandLineParse result;
    FakeCommandLine o;
    bool noDongles = false;
    // Returns a copy of result with only the error set; options is still empty at every call, as
    // it is filled just before the final return.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    const toolcli::Arguments read = toolcli::Read(kOptions, args);
    if (read.fault == toolcli::Arguments::Fault::Unknown) return fail("unknown argument '" + read.faulty + "' (try --help)");
    if (read.fault == toolcli::Arguments::Fault::NoValue) return fail(read.faulty + " needs a value");
    for (const toolcli::Given& given : read.given) {
        const std::string_view a = given.name;
        if (a == "--help") {
            o.help = true;
        } else if (a == "--no-adapter") {
            o.fake.noAdapter = true;
        } else if (a == "--powered-off") {
            o.fake.poweredAtStart = false;
        } else if (a == "--refuse-power") {
            o.fake.refusePower = true;
        } else if (a == "--connect-fails") {
            o.fake.connectFails = true;
        } else if (a == "--wrong-types") {
            o.fake.wrongTypes = true;
        } else if (a == "--no-acquire") {
            o.fake.noAcquire = true;
        } else if (a == "--no-dongles") {
            noDongles = true;
        } else if (a == "--quiet") {
            o.fake.quiet = true;
        } else {
            const std::string& text = given.values.front();
            // An empty value counts as a missing one for each option that takes a value.
            if (text.empty()) return fail(std::string(a) + " needs a value");
            if (a == "--bus") {
                o.bus = text;
            } else if (a == "--scenario") {
                o.scenarioFile = text;
            } else if (a == "--dongle") {
                // NAME or NAME=ADDRESS
                FakeDongle d;
                // The first '=' splits, so a name cannot contain one. "Foo=aa:bb:cc:dd:ee:ff"
                // gives the name Foo and the address AA:BB:CC:DD:EE:FF; plain "Foo" gets an
                // address derived from the name.
                const auto eq = text.find('=');
                d.name = text.substr(0, eq);
                d.address = eq == std::string::npos ? platform::radio::loopback::AddressForName(d.name) : text.substr(eq + 1);
                // Upper case before the checks, so that one address written in two cases is found
                // to be taken. toupper needs the unsigned char, as a negative value is undefined
                // for it.
                for (char& c : d.address) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (!ValidName(d.name)) return fail("--dongle '" + text + "': the name must be printable");
                if (!platform::radio::loopback::ValidAddress(d.address)) {
                    return fail("--dongle '" + text + "': '" + d.address + "' is not six hex bytes joined by ':'");
                }
                // The device's object path is built from its address, so two dongles with one
                // address would collide on the bus.
                for (const auto& other : o.fake.dongles) {
                    if (other.address == d.address) return fail("--dongle '" + text + "': the address is taken");
                }
                o.fake.dongles.push_back(std::move(d));
            } else if (a == "--sessions") {
                const auto n = Integer(text);
                // The upper bound also keeps the cast from long to int exact.
                if (!n || *n < 1 || *n > 1000000) return fail("--sessions '" + text + "' must be 1 or more");
                o.sessions = static_cast<int>(*n);
            } else if (a == "--flood-at") {
                // SECONDS:COUNT
                const auto colon = text.find(':');
                const auto at = Number(text.substr(0, colon));
                // "2.5:300" means 300 pings from 2.5 s on and "2.5" means 1000; "2.5:" is refused,
                // as the text after the colon is no integer.
                const auto count = colon == std::string::npos ? std::optional<long>(1000) : Integer(text.substr(colon + 1));
                if (!at || !count || *count < 1 || *count > 1000000) {
                    return fail("--flood-at '" + text + "' needs SECONDS[:COUNT], COUNT 1..1000000");
                }
                o.fake.floodAt = *at;
                o.fake.floodCount = static_cast<int>(*count);
            } else {
                // All options left take seconds from 0 to 1e6, so one check serves them before the
                // name picks the field.
                const auto s = Number(text);
                if (!s || *s > 1e6) return fail(std::string(a) + " '" + text + "' is not a number of seconds");
                if (a == "--timeout") o.timeout = *s;
                if (a == "--resolve-late") o.fake.resolveTime = *s;
                if (a == "--drop-at") o.fake.dropAt = *s;
                if (a == "--restart-at") o.fake.restartAt = *s;
                if (a == "--start-notify-late") o.fake.startNotifyTime = *s;
            }
        }
    }
    // --help is excused from needing a bus, but a bad value elsewhere on the line has already
    // ended the parse.
    if (o.bus.empty() && !o.help) return fail("--bus ADDRESS is needed (the fake never serves the system bus)");
    if (noDongles && !o.fake.dongles.empty()) return fail("--no-dongles and --dongle do not go together");
    if (o.fake.dongles.empty() && !noDongles) {
        for (const char* name : {"ZeltoDongleA01", "ZeltoDongleB02"}) {
            o.fake.dongles.push_back(FakeDongle{name, platform::radio::loopback::AddressForName(name)});
        }
    }
    result.options = std::move(o);
    return result;
}

// Several numbers in the text are copies to keep in step: 0.1 is FakeOptions::resolveTime, 4352 is
// kFaceWriteQueue (4096 + 256), and 1000 is written both in FakeOptions::floodCount and in the
// parser.
std::string FakeHelpText() {
    return R"(zelto-fake-bluez: a stand-in for bluetoothd on a private D-Bus, for tests without Bluetooth.

  zelto-fake-bluez --bus ADDRESS [options]

It claims org.bluez on the bus and serves an adapter (/org/bluez/hci0), a device per dongle once
discovery starts, and after Connect the dongle's GATT service. Each dongle runs the scenario; the
face's writes are checked against its expect lines.

A program that registers a GATT application (GattManager1.RegisterApplication) and an
advertisement (LEAdvertisingManager1.RegisterAdvertisement), such as zelto-dongle-sim --radio
bluez, becomes one more device: the face's calls go on to its objects.

  --bus ADDRESS          the bus, as dbus-daemon --print-address gives it (required)
  --dongle NAME[=ADDR]   a dongle (repeatable; default ZeltoDongleA01 and ZeltoDongleB02)
  --no-dongles           none of its own: only those other programs advertise (below)
  --scenario FILE        the scenario every dongle runs (default: the built-in demo show)
  --sessions N           exit once N sessions have ended
  --timeout S            stop after S seconds; a failure when --sessions have not all ended
  --quiet                the transcript shows sessions, failures and the summary only
Misbehaving:
  --no-adapter           no adapter at all
  --powered-off          Bluetooth off at start
  --refuse-power         turning Bluetooth on fails (as with an rfkill block)
  --connect-fails        every Connect fails with org.bluez.Error.Failed
  --no-acquire           no AcquireNotify and AcquireWrite (an older bluetoothd): values and
                         writes go over the bus
  --resolve-late S       services resolve S seconds after connecting (default 0.1)
  --start-notify-late S  StartNotify is answered S seconds late; values come before it
  --drop-at T            the link drops T seconds after the face subscribed (of scenario time,
                         over every round of a repeating scenario; --restart-at and --flood-at too)
  --restart-at T         bluetoothd restarts T seconds after the face subscribed
  --flood-at T[:N]       N pings from T on (default 1000), each to be answered in order; at most
                         4352 wait for their answers at a time, as the face's BlueZ radio keeps
                         4096 writes waiting behind 256 unanswered and drops the rest by design
  --wrong-types          also send properties and signals of the wrong shape once subscribed
)";
}

}  // namespace fake_bluez
