#pragma once
// An audio device that records what it was asked to play and keeps a voice busy for its clip's
// length on the stepped clock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Time.h"

namespace testsupport::fakes {

class FakeAudioOut : public engine::AudioOut {
public:
    struct Played {
        float time;              // engine::Time::time() when it started
        std::uint64_t sourceId;
        std::string clip;        // the clip's name; empty for a null clip
    };

    void Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) override {
        played.push_back({engine::Time::time(), sourceId, clip ? clip->name : std::string{}});
        if (clip) {
            busyUntil[sourceId] = engine::Time::timeAsDouble() + static_cast<double>(clip->length());
        } else {
            busyUntil.erase(sourceId);
        }
    }
    void Stop(std::uint64_t sourceId) override {
        busyUntil.erase(sourceId);
        ++stopCalls;
    }
    bool IsPlaying(std::uint64_t sourceId) const override {
        const auto it = busyUntil.find(sourceId);
        return it != busyUntil.end() && engine::Time::timeAsDouble() < it->second;
    }

    std::vector<Played> played;
    std::map<std::uint64_t, double> busyUntil;  // source id -> end of its voice, seconds
    int stopCalls = 0;
};

}  // namespace testsupport::fakes
