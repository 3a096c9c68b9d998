#pragma once
// Audio for a run without a sound device: nothing is heard, every play is written down as
// "<seconds> <source> <clip>" and a voice counts as playing for its clip's length of face time.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"

namespace platform::headless {

class RecordingAudio final : public engine::AudioOut {
public:
    struct Played {
        double time;
        std::uint64_t source;
        std::string clip;
    };

    // clock: seconds of face time; the frame time by default.
    explicit RecordingAudio(std::function<double()> clock = {});

    void Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) override;
    void Stop(std::uint64_t sourceId) override { voices_.erase(sourceId); }
    bool IsPlaying(std::uint64_t sourceId) const override;

    const std::vector<Played>& plays() const { return plays_; }
    std::string Text() const;  // one line per play, "1.500 2 boing"

private:
    std::function<double()> clock_;
    std::unordered_map<std::uint64_t, double> voices_;  // source -> face time its clip ends
    std::vector<Played> plays_;
};

}  // namespace platform::headless
