#pragma once
// Sound through SDL2_mixer: one mixer channel per audio source, clips converted once to the
// device's rate and channel count and kept for the run (the face has eighteen short sounds).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"

struct Mix_Chunk;

namespace platform::sdl {

class SdlAudio final : public engine::AudioOut {
public:
    SdlAudio() = default;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    ~SdlAudio() override;

    // Opens the default device; false (logged) when there is none, and then nothing plays.
    bool Open(float volume);

    void Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) override;
    void Stop(std::uint64_t sourceId) override;
    bool IsPlaying(std::uint64_t sourceId) const override;

private:
    struct Converted {
        std::vector<std::int16_t> samples;  // interleaved, device rate and channels
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* ChunkFor(const engine::AudioClip& clip);
    int ChannelFor(std::uint64_t sourceId);

    bool open_ = false;
    int rate_ = 44100, channels_ = 2;
    int volume_ = 128;
    std::unordered_map<std::string, std::unique_ptr<Converted>> chunks_;  // by clip name
    std::unordered_map<std::uint64_t, int> channelOf_;                   // source -> mixer channel
};

}  // namespace platform::sdl
