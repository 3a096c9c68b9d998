#pragma once
// Audio for a run without a sound device: nothing is heard, every play is written down as
// "<seconds> <source> <clip>" and a voice counts as playing for its clip's length of face time.
// A long run keeps only the latest plays, with a count per clip of all of them.

#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/Audio.h"

namespace platform::headless {

class RecordingAudio final : public engine::AudioOut {
public:
    struct Played {
        double time;
        std::uint64_t source;
        std::string clip;
    };

    static constexpr std::size_t kDefaultKeptPlays = 10000;

    // clock: seconds of face time; the frame time by default. keptPlays: how many of the latest
    // plays are listed.
    explicit RecordingAudio(std::function<double()> clock = {}, std::size_t keptPlays = kDefaultKeptPlays);

    void Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) override;
    void Stop(std::uint64_t sourceId) override { voices_.erase(sourceId); }
    bool IsPlaying(std::uint64_t sourceId) const override;

    const std::deque<Played>& plays() const { return plays_; }  // the latest, oldest first
    std::uint64_t totalPlays() const { return totalPlays_; }
    const std::map<std::string, std::uint64_t>& playsPerClip() const { return playsPerClip_; }
    // One line per kept play, "1.500 2 boing"; when earlier plays were let go, "#" lines first say
    // how many and count every play per clip.
    std::string Text() const;

private:
    std::function<double()> clock_;
    std::unordered_map<std::uint64_t, double> voices_;  // source -> face time its clip ends
    std::size_t keptPlays_;
    std::deque<Played> plays_;
    std::uint64_t totalPlays_ = 0;
    std::map<std::string, std::uint64_t> playsPerClip_;  // as many entries as there are sounds
};

}  // namespace platform::headless
