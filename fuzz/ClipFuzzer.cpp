// libFuzzer target over the clip reader's public parse function: any text, as a hand-edited clip
// file. A parsed clip keeps the promises its format makes; a refusal names the source.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ClipFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::ClipParseResult result = engine::ParseClip(text, "fuzz.json");
    if (!result.clip) {
        if (result.error.rfind("fuzz.json", 0) != 0) __builtin_trap();
        return 0;
    }
    const engine::AnimationClip& clip = *result.clip;
    if (!result.error.empty() || clip.name.empty() || clip.tracks.empty()) __builtin_trap();
    if (!std::isfinite(clip.length) || clip.length < 0) __builtin_trap();
    // Sampling is what the face does with a clip every frame: it must give unit rotations.
    for (const auto& track : clip.tracks) {
        if (track.keys.empty()) __builtin_trap();
        for (float t : {-1.0f, 0.0f, clip.length * 0.37f, clip.length, clip.length + 1.0f}) {
            const engine::Quat q = engine::SampleTrack(track, t);
            const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
            if (!(std::fabs(norm - 1.0f) < 0.01f)) __builtin_trap();
        }
    }
    return 0;
}
