#pragma once
// Where a desktop app's settings files are by default, by the XDG rules: the system's
// $ZELTO_FACE_SYSCONFDIR/zelto-face/settings.txt (/etc when that is not set: tests and portable
// installs point it elsewhere), and the user's $XDG_CONFIG_HOME/zelto-face/settings.txt, else
// $HOME/.config/zelto-face/settings.txt. A relative XDG_CONFIG_HOME or HOME counts as unset, as
// the rules say; with neither the user has no file.

#include <filesystem>

#include "platform/desktop/DataDirectory.h"

namespace platform::desktop {

struct SettingsPlaces {
    std::filesystem::path system;
    std::filesystem::path user;  // empty: none
};

SettingsPlaces DefaultSettingsPlaces(const EnvironmentLookup& getenv);
SettingsPlaces DefaultSettingsPlaces();  // from the process environment

}  // namespace platform::desktop
