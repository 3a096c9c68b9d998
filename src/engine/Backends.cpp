#include "engine/Backends.h"

#include "engine/StandIns.h"

namespace engine {
namespace {

struct StandIns {
    standins::NoPreferences preferences;
    standins::NoHost host;
    standins::SilentBlePlugin blePlugin;
    standins::NoSensors sensors;
    standins::NoStoreRedirect storeRedirect;
    standins::SilentAudioOut audioOut;
    standins::NoAssets assets;
    standins::NoFileOutput fileOutput;
    standins::UnansweredDialogs dialogs;
};

StandIns& standIns() {
    static StandIns s;
    return s;
}

// Empty members take their stand-in, so every accessor can dereference without a check.
Backends Complete(const Backends& b) {
    StandIns& s = standIns();
    return Backends{
        b.preferences ? b.preferences : &s.preferences,
        b.host ? b.host : &s.host,
        b.blePlugin ? b.blePlugin : &s.blePlugin,
        b.sensors ? b.sensors : &s.sensors,
        b.storeRedirect ? b.storeRedirect : &s.storeRedirect,
        b.audioOut ? b.audioOut : &s.audioOut,
        b.assets ? b.assets : &s.assets,
        b.fileOutput ? b.fileOutput : &s.fileOutput,
        b.dialogs ? b.dialogs : &s.dialogs,
    };
}

Backends& installed() {
    static Backends set = Complete({});
    return set;
}

}  // namespace

namespace Platform {
void Install(const Backends& backends) { installed() = Complete(backends); }
const Backends& Installed() { return installed(); }
}  // namespace Platform

// The old set is copied before Install overwrites it. Nested scopes must end in reverse order, or
// an outer set would be put back too early.
ScopedBackends::ScopedBackends(const Backends& backends) : previous_(installed()) { Platform::Install(backends); }
ScopedBackends::~ScopedBackends() { Platform::Install(previous_); }

}  // namespace engine
