#pragma once
// The page as the app's host: its data lives in the browser (a folder of the in-memory file
// system stands for it), the wake lock keeps the screen on, links open in a new tab.

#include <string>

#include "engine/Host.h"

namespace platform::web {

class WebHost final : public engine::Host {
public:
    std::string PersistentDataPath() override { return "/zelto-face"; }
    void SetKeepAwake(bool keepAwake) override;
    void SetTargetFrameRate(int framesPerSecond) override { targetFrameRate_ = framesPerSecond; }
    void Quit() override;  // a page cannot close itself: it goes back to the main screen's start
    void OpenURL(std::string_view url) override;

    int targetFrameRate() const { return targetFrameRate_; }
    bool quitRequested() const { return quitRequested_; }

private:
    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
};

}  // namespace platform::web
