#pragma once
// What the app may tell about itself and the system it runs on. The app sets both at start-up;
// until then they are empty.

#include <string>
#include <string_view>

namespace engine::SystemInfo {

// The operating system as the platform describes it, e.g. "Android OS 8.0.0 / API-26 (...)"
// on a phone, the kernel's name and release on a desktop.
std::string_view operatingSystem();
void SetOperatingSystem(std::string description);

// The app's version, e.g. "0.1.0".
std::string_view appVersion();
void SetAppVersion(std::string version);

}  // namespace engine::SystemInfo
