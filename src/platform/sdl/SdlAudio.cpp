/*
 * Plays clips by giving each source its own mixer channel and each clip a converted copy in the
 * device's layout. Open must succeed first, as it learns the rate and channel count that the
 * conversion uses; until then the other calls do nothing. Play finds or creates the channel,
 * silences it, then finds or converts the clip and starts it. Channels and converted clips are
 * kept until destruction.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace platform::sdl {

// The order matters: playback is halted before the chunks go, and the chunks are freed while the
// mixer is still open.
SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_) Mix_FreeChunk(c->chunk);  // the samples are ours, freed after
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Open(float volume) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Debug::LogWarning(std::string("No sound: ") + SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        engine::Debug::LogWarning(std::string("No sound: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Uint16 format = 0;
    // The device may have been opened with another rate or channel count than requested, so the
    // real values are read back.
    Mix_QuerySpec(&rate_, &format, &channels_);
    // Maps 0 to 1 onto the mixer's 0 to 128: a volume of 0.5 becomes 64.
    volume_ = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    // Drops the mixer's default channels; ChannelFor adds them one at a time.
    Mix_AllocateChannels(0);
    open_ = true;
    return true;
}

Mix_Chunk* SdlAudio::ChunkFor(const engine::AudioClip& clip) {
    // The sample count keeps clips apart that share a name but differ in length.
    const std::string key = clip.name + "#" + std::to_string(clip.samples.size());
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second->chunk;
    auto c = std::make_unique<Converted>();
    // Source samples per output frame: a 22050 Hz clip on a 44100 Hz device gives 0.5, so 1000
    // samples become 2000 frames, and frame 3 reads at 1.5, halfway between samples 1 and 2.
    const double step = static_cast<double>(clip.sampleRate) / rate_;
    const auto frames = static_cast<std::size_t>(std::ceil(static_cast<double>(clip.samples.size()) / step));
    c->samples.reserve(frames * static_cast<std::size_t>(channels_));
    for (std::size_t f = 0; f < frames; ++f) {
        // Linear resampling is plenty for short effect sounds.
        const double at = static_cast<double>(f) * step;
        const auto i = static_cast<std::size_t>(at);
        const double frac = at - static_cast<double>(i);
        const float a = i < clip.samples.size() ? clip.samples[i] : 0.0f;
        // Past the last sample there is no neighbour, so its value is held.
        const float b = i + 1 < clip.samples.size() ? clip.samples[i + 1] : a;
        const double v = std::clamp(a + (b - a) * frac, -1.0, 1.0);
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
        for (int ch = 0; ch < channels_; ++ch) c->samples.push_back(s);
    }
    // An empty clip becomes one silent frame, so the chunk has a buffer to point at.
    if (c->samples.empty()) c->samples.assign(static_cast<std::size_t>(channels_), 0);
    // The chunk borrows this buffer, so the samples must not be resized or freed while it is in
    // use.
    c->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c->samples.data()),
                                 static_cast<Uint32>(c->samples.size() * sizeof(std::int16_t)));
    if (!c->chunk) {
        engine::Debug::LogWarning("Cannot prepare sound " + clip.name + ": " + Mix_GetError());
        // Nothing is cached on failure, so the next Play tries the conversion again.
        return nullptr;
    }
    Mix_Chunk* chunk = c->chunk;
    chunks_.emplace(key, std::move(c));
    return chunk;
}

int SdlAudio::ChannelFor(std::uint64_t sourceId) {
    if (auto it = channelOf_.find(sourceId); it != channelOf_.end()) return it->second;
    // Numbers are handed out densely: with two sources known, the third gets channel 2 and the
    // mixer grows to three.
    const int channel = static_cast<int>(channelOf_.size());
    Mix_AllocateChannels(channel + 1);
    Mix_Volume(channel, volume_);
    channelOf_.emplace(sourceId, channel);
    return channel;
}

void SdlAudio::Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) {
    if (!open_) return;
    const int channel = ChannelFor(sourceId);
    // Comes before the clip test, so playing a null clip silences the source.
    Mix_HaltChannel(channel);
    if (!clip) return;
    if (Mix_Chunk* chunk = ChunkFor(*clip)) {
        if (Mix_PlayChannel(channel, chunk, 0) < 0) engine::Debug::LogWarning("Cannot play " + clip->name + ": " + Mix_GetError());
    }
}

void SdlAudio::Stop(std::uint64_t sourceId) {
    if (!open_) return;
    // Looks the source up directly, so stopping one that has not played creates no channel.
    if (auto it = channelOf_.find(sourceId); it != channelOf_.end()) Mix_HaltChannel(it->second);
}

bool SdlAudio::IsPlaying(std::uint64_t sourceId) const {
    if (!open_) return false;
    const auto it = channelOf_.find(sourceId);
    return it != channelOf_.end() && Mix_Playing(it->second) != 0;
}

}  // namespace platform::sdl
