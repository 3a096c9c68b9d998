/*
 * Plays clips by mixing 16-bit voices in SDL's audio callback. Play converts a clip on first use,
 * finds or adds the source's voice and points it at the cached samples; the callback then advances
 * the voice until they run out. Both threads share the voices, so the calling side changes them
 * under the device lock. Until Open succeeds, Play and Stop do nothing and IsPlaying answers
 * false.
 */
#include "platform/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace platform::sdl {

void MixVoices(std::span<Voice> voices, std::span<std::int16_t> out, int volume) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::int32_t sum = 0;
        for (Voice& v : voices) {
            if (v.playing()) sum += v.samples[v.position++];
        }
        // Volume 128 keeps the sum and 64 halves it: two voices at 30000 give 60000, clipped to
        // 32767 at 128 but 30000 at 64. With nothing playing this writes silence.
        out[i] = static_cast<std::int16_t>(std::clamp(sum * volume / 128, -32768, 32767));
    }
}

SdlAudio::~SdlAudio() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);  // the thread is stopped before the samples go
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Open(float volume) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Debug::LogWarning(std::string("No sound: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    // The format is not among the changes allowed below, so SDL converts if it must and Fill can
    // count on 16-bit samples.
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudio::Fill;
    want.userdata = this;
    // The rate and channels the device has; the clips are converted to them once.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!device_) {
        engine::Debug::LogWarning(std::string("No sound: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = have.freq;
    channels_ = have.channels;
    volume_ = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 128));
    // The device opens paused; starting it last means the callback sees the final volume.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    MixVoices(audio->voices_, std::span<std::int16_t>(out, static_cast<std::size_t>(bytes) / sizeof(std::int16_t)), audio->volume_);
}

const std::vector<std::int16_t>* SdlAudio::SamplesFor(const engine::AudioClip& clip) {
    const std::string key = clip.name + "#" + std::to_string(clip.samples.size());
    if (auto it = clips_.find(key); it != clips_.end()) return it->second.get();
    auto c = std::make_unique<std::vector<std::int16_t>>();
    // Source samples per output frame: a 22050 Hz clip on a 44100 Hz device steps by 0.5, so 100
    // samples make 200 frames, and frame 3 falls at 1.5, halfway between samples 1 and 2.
    const double step = static_cast<double>(clip.sampleRate) / rate_;
    const auto frames = static_cast<std::size_t>(std::ceil(static_cast<double>(clip.samples.size()) / step));
    c->reserve(frames * static_cast<std::size_t>(channels_));
    for (std::size_t f = 0; f < frames; ++f) {
        // Linear resampling is plenty for short effect sounds.
        const double at = static_cast<double>(f) * step;
        const auto i = static_cast<std::size_t>(at);
        const double frac = at - static_cast<double>(i);
        const float a = i < clip.samples.size() ? clip.samples[i] : 0.0f;
        // Past the last sample the value holds instead of sliding to zero.
        const float b = i + 1 < clip.samples.size() ? clip.samples[i + 1] : a;
        const double v = std::clamp(a + (b - a) * frac, -1.0, 1.0);
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
        for (int ch = 0; ch < channels_; ++ch) c->push_back(s);
    }
    const auto* samples = c.get();
    // Voices keep raw pointers into the vector; held by unique_ptr, it stays put when the map
    // rehashes.
    clips_.emplace(key, std::move(c));
    return samples;
}

std::size_t SdlAudio::VoiceFor(std::uint64_t sourceId) {
    if (auto it = voiceOf_.find(sourceId); it != voiceOf_.end()) return it->second;
    const std::size_t voice = voices_.size();
    // Growing may move the array while the callback walks it, hence the lock, and an index rather
    // than a pointer for callers.
    SDL_LockAudioDevice(device_);
    voices_.emplace_back();
    SDL_UnlockAudioDevice(device_);
    voiceOf_.emplace(sourceId, voice);
    return voice;
}

void SdlAudio::Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) {
    if (!device_) return;
    const std::size_t voice = VoiceFor(sourceId);
    const std::vector<std::int16_t>* samples = clip ? SamplesFor(*clip) : nullptr;
    // Conversion is done by now, so the audio thread waits only for this assignment. A null clip
    // silences the source; a new one replaces what was playing, from its start.
    SDL_LockAudioDevice(device_);
    voices_[voice] = samples ? Voice{samples->data(), samples->size(), 0} : Voice{};
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Stop(std::uint64_t sourceId) {
    if (!device_) return;
    if (auto it = voiceOf_.find(sourceId); it != voiceOf_.end()) {
        SDL_LockAudioDevice(device_);
        voices_[it->second] = Voice{};
        SDL_UnlockAudioDevice(device_);
    }
}

bool SdlAudio::IsPlaying(std::uint64_t sourceId) const {
    if (!device_) return false;
    const auto it = voiceOf_.find(sourceId);
    if (it == voiceOf_.end()) return false;
    SDL_LockAudioDevice(device_);
    const bool playing = voices_[it->second].playing();
    SDL_UnlockAudioDevice(device_);
    return playing;
}

}  // namespace platform::sdl
