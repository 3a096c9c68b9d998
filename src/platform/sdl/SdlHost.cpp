/*
 * Settles the data folder on first use and keeps it, and switches the screen saver.
 */
#include "platform/sdl/SdlHost.h"

#include <SDL.h>
#include <cstdlib>

#include "platform/desktop/DataDirectory.h"

namespace platform::sdl {

std::string SdlHost::PersistentDataPath() {
    if (!dataPath_.empty()) return dataPath_;
    const char* chosen = std::getenv("ZELTO_FACE_DATA_DIR");
    if (!(chosen && *chosen)) {
        if (char* pref = SDL_GetPrefPath("Zelto", "zelto-face")) {
            dataPath_ = pref;
            // SDL's path ends in a separator; trailing slashes are stripped, but a lone "/" stays.
            SDL_free(pref);
            while (dataPath_.size() > 1 && dataPath_.back() == '/') dataPath_.pop_back();
        }
    }
    // Reached with the variable set, or when SDL has no folder to offer.
    if (dataPath_.empty()) dataPath_ = platform::desktop::DataDirectory().string();
    return dataPath_;
}

void SdlHost::SetKeepAwake(bool keepAwake) {
    if (keepAwake) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

}  // namespace platform::sdl
