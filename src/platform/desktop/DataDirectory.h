#pragma once
// The desktop's data directory by the XDG rules. A window's app keeps its preferences in SDL's
// preference folder ($XDG_DATA_HOME/Zelto/zelto-face, see SdlHost::PersistentDataPath) and falls
// back to this one only where SDL gives none, or when $ZELTO_FACE_DATA_DIR chooses it.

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
