#pragma once
// Sound through SDL's audio device: one voice per audio source, clips converted once to the
// device's rate and channel count and kept for the run (the face has eighteen short sounds),
// mixed by us. Our sounds are plain samples, so no decoder library is needed, nor the dozen
// packages one would pull in.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"

namespace platform::sdl {

// A clip playing on a voice: samples interleaved at the device's rate and channel count.
struct Voice {
    const std::int16_t* samples = nullptr;
    std::size_t length = 0, position = 0;  // in samples, not frames
    bool playing() const { return samples && position < length; }
};

// Mixes the voices into out at volume (0..128), advancing each; clipped, never wrapped.
void MixVoices(std::span<Voice> voices, std::span<std::int16_t> out, int volume);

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
    static void Fill(void* self, Uint8* stream, int bytes);  // on SDL's audio thread
    const std::vector<std::int16_t>* SamplesFor(const engine::AudioClip& clip);
    std::size_t VoiceFor(std::uint64_t sourceId);

    SDL_AudioDeviceID device_ = 0;
    int rate_ = 44100, channels_ = 2;
    int volume_ = 128;
    std::unordered_map<std::string, std::unique_ptr<std::vector<std::int16_t>>> clips_;  // by clip name
    std::unordered_map<std::uint64_t, std::size_t> voiceOf_;  // source -> voice
    std::vector<Voice> voices_;  // the audio thread's too: changed with the device locked
};

}  // namespace platform::sdl
