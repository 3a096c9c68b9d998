#pragma once
// What the app asks of the device it runs on: its data directory, screen and frame-rate
// settings, quitting, and opening links.

#include <string>
#include <string_view>

namespace engine {

class Host {
public:
    virtual ~Host() = default;
    virtual std::string PersistentDataPath() = 0;       // the app's own data directory, no trailing slash
    virtual void SetKeepAwake(bool keepAwake) = 0;      // stop the screen from dimming while true
    virtual void SetTargetFrameRate(int framesPerSecond) = 0;  // frames the loop aims for; -1 = platform default
    virtual void Quit() = 0;                            // ends the app after the current frame
    virtual void OpenURL(std::string_view url) = 0;     // hands the link to the system's browser
};

}  // namespace engine
