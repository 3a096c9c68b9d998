#pragma once
// Where the desktop app keeps what must outlive a run (preferences, saves).

#include <filesystem>
#include <functional>

namespace platform::desktop {

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The data directory chosen from the process environment.
std::filesystem::path DataDirectory();

// The data directory chosen from getenv: $ZELTO_FACE_DATA_DIR, else $XDG_DATA_HOME/zelto-face,
// else $HOME/.local/share/zelto-face, else zelto-face under the temp directory. No trailing slash.
std::filesystem::path DataDirectory(const EnvironmentLookup& getenv);

}  // namespace platform::desktop
