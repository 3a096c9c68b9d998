/*
 * Builds a complete WAV image in memory, then saves it. EncodeWav appends every field through the
 * Put helpers, so the order of its calls is the byte layout of the file. WriteWav encodes before
 * it touches the disk, and renames only after the write checks pass.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

namespace soundgen {
namespace {

// Low byte first on any host, as RIFF needs: 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // Leaves out the 8 bytes of the tag and this field: three samples give 36 + 6 = 42.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);                                     // PCM format chunk size
    Put16(out, 1);                                      // PCM
    Put16(out, 1);                                      // mono
    Put32(out, static_cast<std::uint32_t>(sampleRate));
    Put32(out, static_cast<std::uint32_t>(sampleRate) * 2);  // bytes per second
    Put16(out, 2);                                      // bytes per frame
    Put16(out, 16);                                     // bits per sample
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float s : samples) {
        // NaN would pass through clamp, so non-finite samples become silence first.
        const float clipped = std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f);
        // Scaling by 32767 keeps +1 within int16; 0.5 gives 16383.5, rounded to 16384.
        const auto v = static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
        Put16(out, static_cast<std::uint16_t>(v));
    }
    return out;
}

bool WriteWav(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate) {
    const std::vector<std::uint8_t> bytes = EncodeWav(samples, sampleRate);
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        // This scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    // Replaces an existing file; the error_code overload reports failure without throwing.
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}  // namespace soundgen
