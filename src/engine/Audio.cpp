#include "engine/Audio.h"

#include "engine/Backends.h"

#include <atomic>

namespace engine {

namespace {

std::uint64_t NextSourceId() {
    // Ids name voices on a device that outlives scenes, so they are never reused in a run.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace Platform {
AudioOut& audioOut() { return *Installed().audioOut; }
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
