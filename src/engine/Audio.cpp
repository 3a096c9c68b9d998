#include "engine/Audio.h"

#include <atomic>

namespace engine {

namespace {

// Stands in until the app installs a device: nothing is heard and nothing is ever playing.
class SilentAudioOut final : public AudioOut {
public:
    void Play(std::uint64_t, const AudioClipRef&) override {}
    void Stop(std::uint64_t) override {}
    bool IsPlaying(std::uint64_t) const override { return false; }
};

struct InstalledAudio {
    SilentAudioOut standIn;
    AudioOut* out = &standIn;
};

InstalledAudio& installed() {
    static InstalledAudio state;
    return state;
}

std::uint64_t NextSourceId() {
    // Ids name voices on a device that outlives scenes, so they are never reused in a run.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace Platform {
AudioOut& audioOut() { return *installed().out; }
void SetAudioOut(AudioOut* out) { installed().out = out ? out : &installed().standIn; }
}  // namespace Platform

AudioSource::AudioSource() : id_(NextSourceId()) {}

// A copy is another emitter: it shares the clip but not the voice.
AudioSource::AudioSource(const AudioSource& other) : Component(other), clip(other.clip), id_(NextSourceId()) {}

bool AudioSource::isPlaying() const { return Platform::audioOut().IsPlaying(id_); }

void AudioSource::Play() {
    if (!clip) return;
    Platform::audioOut().Play(id_, clip);
}

void AudioSource::Stop() { Platform::audioOut().Stop(id_); }

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
