/*
 * Forwards the engine's static-style platform calls to whichever backends Installed() currently
 * supplies. The backend is looked up anew on each call and nothing is cached here except the
 * requested frame rate.
 */
#include "engine/Platform.h"

#include "engine/Backends.h"

namespace engine {
namespace {
int& targetFrameRateSetting() {
    static int fps = -1;
    return fps;
}
}  // namespace

namespace Platform {
// These accessors dereference without a check, so the backend must be in place before the first
// call.
Preferences& preferences() { return *Installed().preferences; }
Host& host() { return *Installed().host; }
BlePlugin& blePlugin() { return *Installed().blePlugin; }
Sensors& sensors() { return *Installed().sensors; }
StoreRedirect& storeRedirect() { return *Installed().storeRedirect; }
}  // namespace Platform

namespace PlayerPrefs {
int GetInt(std::string_view key, int defaultValue) { return Platform::preferences().GetInt(key, defaultValue); }
void SetInt(std::string_view key, int value) { Platform::preferences().SetInt(key, value); }
void DeleteAll() { Platform::preferences().DeleteAll(); }
}  // namespace PlayerPrefs

namespace Application {
std::string persistentDataPath() { return Platform::host().PersistentDataPath(); }
void SetTargetFrameRate(int fps) {
    // Remembered here because targetFrameRate() answers from this copy without asking the host; it
    // reads -1 until the first call.
    targetFrameRateSetting() = fps;
    Platform::host().SetTargetFrameRate(fps);
}
int targetFrameRate() { return targetFrameRateSetting(); }
void SetKeepAwake(bool keepAwake) { Platform::host().SetKeepAwake(keepAwake); }
void Quit() { Platform::host().Quit(); }
void OpenURL(std::string_view url) { Platform::host().OpenURL(url); }
}  // namespace Application

}  // namespace engine
