#include "platform/headless/RecordingAudio.h"

#include <cstdio>

#include "engine/Time.h"

namespace platform::headless {

RecordingAudio::RecordingAudio(std::function<double()> clock)
    : clock_(clock ? std::move(clock) : [] { return engine::Time::timeAsDouble(); }) {}

void RecordingAudio::Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) {
    if (!clip) {
        voices_.erase(sourceId);
        return;
    }
    const double now = clock_();
    voices_[sourceId] = now + clip->length();
    plays_.push_back({now, sourceId, clip->name});
}

bool RecordingAudio::IsPlaying(std::uint64_t sourceId) const {
    const auto it = voices_.find(sourceId);
    return it != voices_.end() && clock_() < it->second;
}

std::string RecordingAudio::Text() const {
    std::string out;
    char line[64];
    for (const auto& p : plays_) {
        std::snprintf(line, sizeof line, "%.3f %llu ", p.time, static_cast<unsigned long long>(p.source));
        out += line + p.clip + "\n";
    }
    return out;
}

}  // namespace platform::headless
