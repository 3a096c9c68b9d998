#pragma once
// PNG files of frames: RGBA, 8 bits a channel. Failures come back as a message, never a throw.

#include <cstdint>
#include <string>
#include <vector>

#include "render/Frame.h"

namespace render {

// How hard the encoder works. Both are lossless and give the same bytes for the same frame.
enum class PngSpeed {
    Small,  // the usual zlib level and adaptive row filters
    Fast,   // for frames written while the app runs: a quick zlib level, rows unfiltered
};

bool WritePng(const Frame& frame, const std::string& path, std::string* error = nullptr, PngSpeed speed = PngSpeed::Small);
// Replaces out (its storage is kept, so a steady size does not allocate).
bool EncodePng(const Frame& frame, std::vector<std::uint8_t>& out, std::string* error = nullptr,
               PngSpeed speed = PngSpeed::Small);
// Any PNG, converted to RGBA. The frame is left as it was on failure.
bool ReadPng(const std::string& path, Frame& frame, std::string* error = nullptr);

}  // namespace render
