#pragma once
// Where components find the platform's facilities (engine/Backends.h installs them as a set);
// until then (and in tests that install nothing) in-memory stand-ins that do nothing visible
// answer every call, so no facility is ever missing.

#include <string>
#include <string_view>

#include "engine/BlePlugin.h"
#include "engine/Host.h"
#include "engine/Preferences.h"
#include "engine/Sensors.h"
#include "engine/StoreRedirect.h"

namespace engine {

namespace Platform {
Preferences& preferences();
Host& host();
BlePlugin& blePlugin();
Sensors& sensors();
StoreRedirect& storeRedirect();
}  // namespace Platform

// The calls components make, in the runtime's own words.
namespace PlayerPrefs {
int GetInt(std::string_view key, int defaultValue = 0);
void SetInt(std::string_view key, int value);
void DeleteAll();
}  // namespace PlayerPrefs

namespace Application {
std::string persistentDataPath();
void SetTargetFrameRate(int framesPerSecond);   // also remembered for targetFrameRate()
int targetFrameRate();                          // -1 until set
void SetKeepAwake(bool keepAwake);
void Quit();
void OpenURL(std::string_view url);
}  // namespace Application

}  // namespace engine
