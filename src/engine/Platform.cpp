#include "engine/Platform.h"

#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Backends.h"
#include "engine/Dialogs.h"
#include "engine/FileOutput.h"


namespace engine {
namespace {
int& targetFrameRateSetting() {
    static int fps = -1;
    return fps;
}
}  // namespace

namespace Platform {
Preferences& preferences() { return *Installed().preferences; }
Host& host() { return *Installed().host; }
BlePlugin& blePlugin() { return *Installed().blePlugin; }
Sensors& sensors() { return *Installed().sensors; }
StoreRedirect& storeRedirect() { return *Installed().storeRedirect; }
// One member of the installed set at a time (nullptr: its stand-in).
template <auto Member, typename T>
void SetOne(T* value) {
    Backends set = Installed();
    set.*Member = value;
    Install(set);
}
void SetPreferences(Preferences* p) { SetOne<&Backends::preferences>(p); }
void SetHost(Host* h) { SetOne<&Backends::host>(h); }
void SetBlePlugin(BlePlugin* p) { SetOne<&Backends::blePlugin>(p); }
void SetSensors(Sensors* s) { SetOne<&Backends::sensors>(s); }
void SetStoreRedirect(StoreRedirect* r) { SetOne<&Backends::storeRedirect>(r); }
void SetAudioOut(AudioOut* o) { SetOne<&Backends::audioOut>(o); }
void SetAssets(Assets* a) { SetOne<&Backends::assets>(a); }
void SetFileOutput(FileOutput* f) { SetOne<&Backends::fileOutput>(f); }
void SetDialogs(Dialogs* d) { SetOne<&Backends::dialogs>(d); }
}  // namespace Platform

namespace PlayerPrefs {
int GetInt(std::string_view key, int defaultValue) { return Platform::preferences().GetInt(key, defaultValue); }
void SetInt(std::string_view key, int value) { Platform::preferences().SetInt(key, value); }
void DeleteAll() { Platform::preferences().DeleteAll(); }
}  // namespace PlayerPrefs

namespace Application {
std::string persistentDataPath() { return Platform::host().PersistentDataPath(); }
void SetTargetFrameRate(int fps) {
    targetFrameRateSetting() = fps;
    Platform::host().SetTargetFrameRate(fps);
}
int targetFrameRate() { return targetFrameRateSetting(); }
void SetKeepAwake(bool keepAwake) { Platform::host().SetKeepAwake(keepAwake); }
void Quit() { Platform::host().Quit(); }
void OpenURL(std::string_view url) { Platform::host().OpenURL(url); }
}  // namespace Application

}  // namespace engine
