#pragma once
// PNG files of frames: RGBA, 8 bits a channel. Failures come back as a message, never a throw.

#include <cstdint>
#include <string>
#include <vector>

#include "render/Frame.h"

namespace render {

bool WritePng(const Frame& frame, const std::string& path, std::string* error = nullptr);
bool EncodePng(const Frame& frame, std::vector<std::uint8_t>& out, std::string* error = nullptr);
// Any PNG, converted to RGBA. The frame is left as it was on failure.
bool ReadPng(const std::string& path, Frame& frame, std::string* error = nullptr);

}  // namespace render
