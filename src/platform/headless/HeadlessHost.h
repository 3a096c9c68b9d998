#pragma once
// The host of a run without a window: a data folder of its own, and links that are written to
// the log rather than opened, since there is nobody to see a browser.

#include <string>
#include <vector>

#include "engine/Host.h"

namespace platform::headless {

class HeadlessHost final : public engine::Host {
public:
    explicit HeadlessHost(std::string dataPath) : dataPath_(std::move(dataPath)) {}

    std::string PersistentDataPath() override { return dataPath_; }
    void SetKeepAwake(bool keepAwake) override { keepAwake_ = keepAwake; }
    void SetTargetFrameRate(int framesPerSecond) override { targetFrameRate_ = framesPerSecond; }
    void Quit() override { quitRequested_ = true; }
    void OpenURL(std::string_view url) override;

    bool quitRequested() const { return quitRequested_; }
    bool keepAwake() const { return keepAwake_; }
    int targetFrameRate() const { return targetFrameRate_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

private:
    std::string dataPath_;
    bool keepAwake_ = false;
    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
    std::vector<std::string> openedUrls_;
};

}  // namespace platform::headless
