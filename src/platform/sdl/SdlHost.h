#pragma once
// The desktop host under SDL: the data folder SDL chooses for the app (or $ZELTO_FACE_DATA_DIR),
// the screen saver, the frame rate the loop aims for, quitting, and links through xdg-open.

#include <string>

#include "engine/Host.h"
#include "platform/sdl/UrlOpener.h"

namespace platform::sdl {

class SdlHost final : public engine::Host {
public:
    std::string PersistentDataPath() override;
    void SetKeepAwake(bool keepAwake) override;
    void SetTargetFrameRate(int framesPerSecond) override { targetFrameRate_ = framesPerSecond; }
    void Quit() override { quitRequested_ = true; }
    void OpenURL(std::string_view url) override { urls_.Open(url); }

    int targetFrameRate() const { return targetFrameRate_; }
    bool quitRequested() const { return quitRequested_; }
    void Poll() { urls_.Reap(); }  // once a frame

private:
    std::string dataPath_;
    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
    UrlOpener urls_;
};

}  // namespace platform::sdl
