#pragma once
// The platform's facilities the app runs on, installed as one set. Until the app (or a test)
// installs a set, and for every facility a set leaves empty, a do-nothing stand-in answers
// (engine/StandIns.h), so no facility is ever missing and nothing needs uninstalling by hand.

namespace engine {

class Assets;
class AudioOut;
class BlePlugin;
class Dialogs;
class FileOutput;
class Host;
class Preferences;
class Sensors;
class StoreRedirect;

// One pointer per facility; nullptr means the do-nothing stand-in. The set does not own them.
struct Backends {
    Preferences* preferences = nullptr;
    Host* host = nullptr;
    BlePlugin* blePlugin = nullptr;
    Sensors* sensors = nullptr;
    StoreRedirect* storeRedirect = nullptr;
    AudioOut* audioOut = nullptr;
    Assets* assets = nullptr;
    FileOutput* fileOutput = nullptr;
    Dialogs* dialogs = nullptr;
};

namespace Platform {
void Install(const Backends& backends);  // replaces the whole set; empty members get stand-ins
const Backends& Installed();             // the set in force, stand-ins included (never null)
}  // namespace Platform

// Installs a set for its lifetime and puts back the set that was there before (the stand-ins,
// unless another ScopedBackends is still alive around it).
class ScopedBackends {
public:
    explicit ScopedBackends(const Backends& backends);
    ~ScopedBackends();
    ScopedBackends(const ScopedBackends&) = delete;
    ScopedBackends& operator=(const ScopedBackends&) = delete;

private:
    Backends previous_;
};

}  // namespace engine
