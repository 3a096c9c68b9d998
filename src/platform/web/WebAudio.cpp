#include "platform/web/WebAudio.h"

#include <limits>

#include "platform/web/WebBrowser.h"

namespace platform::web {
namespace {

// Sources are numbered from 1 up in one run; the page keys its voices by a JavaScript number.
int Voice(std::uint64_t sourceId) { return static_cast<int>(sourceId % static_cast<std::uint64_t>(std::numeric_limits<int>::max())); }

}  // namespace

void WebAudio::Play(std::uint64_t sourceId, const engine::AudioClipRef& clip) {
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return;
    if (clip->samples.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
    zw_audio_play(Voice(sourceId), clip->samples.data(), static_cast<int>(clip->samples.size()), clip->sampleRate, volume_);
}

void WebAudio::Stop(std::uint64_t sourceId) { zw_audio_stop(Voice(sourceId)); }

bool WebAudio::IsPlaying(std::uint64_t sourceId) const { return zw_audio_playing(Voice(sourceId)) != 0; }

}  // namespace platform::web
