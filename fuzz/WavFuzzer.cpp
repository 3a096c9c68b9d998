// libFuzzer target over the WAV reader: any bytes at all, as a sound file the face may be given.
// A decoded clip must be consistent with what it was decoded from; the sanitizers see every read.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/files/FileAssets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault;
    const auto clip = platform::files::DecodeWav(std::span<const std::uint8_t>(data, size), "fuzz", fault);
    if (!clip) {
        if (fault.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    // At most one sample per byte of the file; every sample in [-1, 1).
    if (clip->samples.size() > size || clip->sampleRate <= 0) __builtin_trap();
    for (float s : clip->samples) {
        if (!(s >= -1.0f && s < 1.0f)) __builtin_trap();
    }
    return 0;
}
