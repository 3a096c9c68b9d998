#include "engine/Platform.h"

#include "engine/fakes/FakeBlePlugin.h"
#include "engine/fakes/FakeHost.h"
#include "engine/fakes/FakePreferences.h"
#include "engine/fakes/FakeSensors.h"
#include "engine/fakes/FakeStoreRedirect.h"

namespace engine {
namespace {
struct Installed {
    fakes::FakePreferences standInPreferences;
    fakes::FakeHost standInHost;
    Preferences* preferences = &standInPreferences;
    Host* host = &standInHost;
    fakes::FakeBlePlugin standInBlePlugin;
    fakes::FakeSensors standInSensors;
    fakes::FakeStoreRedirect standInStoreRedirect;
    BlePlugin* blePlugin = &standInBlePlugin;
    Sensors* sensors = &standInSensors;
    StoreRedirect* storeRedirect = &standInStoreRedirect;
    int targetFrameRate = -1;
};

Installed& installed() {
    static Installed state;
    return state;
}
}  // namespace

namespace Platform {
Preferences& preferences() { return *installed().preferences; }
Host& host() { return *installed().host; }
void SetPreferences(Preferences* p) { installed().preferences = p ? p : &installed().standInPreferences; }
void SetHost(Host* h) { installed().host = h ? h : &installed().standInHost; }
BlePlugin& blePlugin() { return *installed().blePlugin; }
void SetBlePlugin(BlePlugin* p) { installed().blePlugin = p ? p : &installed().standInBlePlugin; }
Sensors& sensors() { return *installed().sensors; }
void SetSensors(Sensors* s) { installed().sensors = s ? s : &installed().standInSensors; }
StoreRedirect& storeRedirect() { return *installed().storeRedirect; }
void SetStoreRedirect(StoreRedirect* r) { installed().storeRedirect = r ? r : &installed().standInStoreRedirect; }
}  // namespace Platform

namespace PlayerPrefs {
int GetInt(std::string_view key, int defaultValue) { return Platform::preferences().GetInt(key, defaultValue); }
void SetInt(std::string_view key, int value) { Platform::preferences().SetInt(key, value); }
void DeleteAll() { Platform::preferences().DeleteAll(); }
}  // namespace PlayerPrefs

namespace Application {
std::string persistentDataPath() { return Platform::host().PersistentDataPath(); }
void SetTargetFrameRate(int fps) {
    installed().targetFrameRate = fps;
    Platform::host().SetTargetFrameRate(fps);
}
int targetFrameRate() { return installed().targetFrameRate; }
void SetKeepAwake(bool keepAwake) { Platform::host().SetKeepAwake(keepAwake); }
void Quit() { Platform::host().Quit(); }
void OpenURL(std::string_view url) { Platform::host().OpenURL(url); }
}  // namespace Application

}  // namespace engine
