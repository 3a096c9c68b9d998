#pragma once
// Sound through Web Audio. Browsers start audio only after a gesture: the first tap on the
// page wakes it (library_web.js), and sounds asked for before then are not heard.

#include <cstdint>

#include "engine/Audio.h"

namespace platform::web {

class WebAudio final : public engine::AudioOut {
public:
    explicit WebAudio(float volume = 1) : volume_(volume) {}
    void Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) override;
    void Stop(std::uint64_t sourceId) override;
    bool IsPlaying(std::uint64_t sourceId) const override;

private:
    float volume_;
};

}  // namespace platform::web
