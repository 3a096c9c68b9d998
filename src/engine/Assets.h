#pragma once
// Assets shipped with the app, found by resource path ("Sounds/alarm", "Clips/pose_happy").

#include <optional>
#include <string>
#include <string_view>

#include "engine/Audio.h"

namespace engine {

class Assets {
public:
    virtual ~Assets() = default;
    virtual AudioClipRef LoadAudioClip(std::string_view path) = 0;          // nullptr when there is none
    virtual std::optional<std::string> LoadText(std::string_view path) = 0; // a text asset, by path with extension
};

namespace Platform {
Assets& assets();                     // the installed assets; an empty stand-in by default
}  // namespace Platform

namespace Resources {
AudioClipRef LoadAudioClip(std::string_view path);  // through the installed Assets
}

}  // namespace engine
