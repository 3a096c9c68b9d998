/*
 * Builds the default paths of the system's and the user's settings file from environment
 * variables, read through a lookup function that the overload without arguments fills with
 * std::getenv. The disk is not consulted, so a path may name a file that does not exist.
 */
#include "platform/desktop/SettingsPlaces.h"

#include <cstdlib>

namespace platform::desktop {

namespace {

constexpr const char* kFile = "zelto-face/settings.txt";

// An empty lookup function acts like an environment with nothing set.
const char* Set(const EnvironmentLookup& getenv, const char* name) {
    const char* value = getenv ? getenv(name) : nullptr;
    return value != nullptr && *value != '\0' ? value : nullptr;
}

const char* Absolute(const EnvironmentLookup& getenv, const char* name) {
    const char* value = Set(getenv, name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

}  // namespace

SettingsPlaces DefaultSettingsPlaces(const EnvironmentLookup& getenv) {
    SettingsPlaces places;
    // Taken as given, relative or not, as ZELTO_FACE_DATA_DIR is: a choice made on purpose.
    const char* sysconf = Set(getenv, "ZELTO_FACE_SYSCONFDIR");
    // Normalising works on the text alone: /opt/./etc/ gives /opt/etc/zelto-face/settings.txt.
    places.system = (std::filesystem::path(sysconf ? sysconf : "/etc") / kFile).lexically_normal();
    if (const char* config = Absolute(getenv, "XDG_CONFIG_HOME")) {
        places.user = (std::filesystem::path(config) / kFile).lexically_normal();
    } else if (const char* home = Absolute(getenv, "HOME")) {
        places.user = (std::filesystem::path(home) / ".config" / kFile).lexically_normal();
    }
    return places;
}

SettingsPlaces DefaultSettingsPlaces() {
    return DefaultSettingsPlaces([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace platform::desktop
