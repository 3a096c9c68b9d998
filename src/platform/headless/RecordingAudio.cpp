/*
 * Keeps the books of a sound device in place of making sound. Play stores when the source's clip
 * will end and logs the play; IsPlaying compares that end with the clock, and Text prints the log.
 * The log is bounded, while the totals and per-clip counts go on growing.
 */
#include "platform/headless/RecordingAudio.h"

#include <algorithm>
#include <cstdio>

#include "engine/Time.h"

namespace platform::headless {

// A keptPlays of 0 becomes 1.
RecordingAudio::RecordingAudio(std::function<double()> clock, std::size_t keptPlays)
    : clock_(clock ? std::move(clock) : [] { return engine::Time::timeAsDouble(); }),
      keptPlays_(std::max<std::size_t>(1, keptPlays)) {}

// An empty clip silences the source and is not logged as a play.
void RecordingAudio::Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) {
    if (!clip) {
        voices_.erase(sourceId);
        return;
    }
    const double now = clock_();
    // A second play on the same source replaces the first one's end.
    voices_[sourceId] = now + clip->length();
    plays_.push_back({now, sourceId, clip->name});
    if (plays_.size() > keptPlays_) plays_.pop_front();
    ++totalPlays_;
    ++playsPerClip_[clip->name];
}

bool RecordingAudio::IsPlaying(std::uint64_t sourceId) const {
    const auto it = voices_.find(sourceId);
    // Ended voices may stay in the map; a 2 s clip begun at 1.5 stops counting at exactly 3.5.
    return it != voices_.end() && clock_() < it->second;
}

std::string RecordingAudio::Text() const {
    std::string out;
    char line[96];
    if (totalPlays_ > plays_.size()) {
        std::snprintf(line, sizeof line, "# %llu plays, the first %llu not listed\n",
                      static_cast<unsigned long long>(totalPlays_),
                      static_cast<unsigned long long>(totalPlays_ - plays_.size()));
        out += line;
        for (const auto& [clip, count] : playsPerClip_) {
            std::snprintf(line, sizeof line, "# %llu ", static_cast<unsigned long long>(count));
            out += line + clip + "\n";
        }
    }
    for (const auto& p : plays_) {
        std::snprintf(line, sizeof line, "%.3f %llu ", p.time, static_cast<unsigned long long>(p.source));
        out += line + p.clip + "\n";
    }
    return out;
}

}  // namespace platform::headless
