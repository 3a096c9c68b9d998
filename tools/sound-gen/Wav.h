#pragma once
// 16-bit PCM mono WAV files.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace soundgen {

// The whole file: a 44-byte RIFF header and the samples, clipped to -1..1 and rounded to 16 bits.
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate);

// Writes the encoded file through a temporary beside it, so a reader never sees half a file.
// False when the file cannot be written.
bool WriteWav(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate);

}  // namespace soundgen
