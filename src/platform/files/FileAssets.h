#pragma once
// Assets read from a directory: the app's assets/ folder on a desktop, its bundle on a phone.
// "Sounds/alarm" is the file <root>/Sounds/alarm.wav; a text asset is <root>/<path> as given.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "engine/Assets.h"

namespace platform::files {

class FileAssets final : public engine::Assets {
public:
    explicit FileAssets(std::filesystem::path root);

    // nullptr when there is no such file (silently: a missing sound is not a fault) or when the
    // file cannot be decoded (logged once per file and fault, naming both; it plays as silence).
    // A sound read once is kept: the face asks for it on every play, and a play then neither
    // reads the disk nor allocates.
    engine::AudioClipRef LoadAudioClip(std::string_view path) override;
    // The whole file; nullopt when it does not exist, or, logged, when it cannot be read.
    std::optional<std::string> LoadText(std::string_view path) override;

    const std::filesystem::path& root() const { return root_; }

private:
    // nullopt for paths that would leave root (absolute, "..") after logging why.
    std::optional<std::filesystem::path> Resolve(std::string_view path, std::string_view extension) const;

    // Sounds are loaded on every play, so a bad one would otherwise log each time it is asked for.
    void ReportBadSound(const std::filesystem::path& file, const std::string& fault);

    static constexpr std::size_t kMaxReportedSounds = 256;
    static constexpr std::size_t kMaxKeptSounds = 64;  // more than the face has; past it, read each time
    std::filesystem::path root_;
    std::set<std::string> reportedSounds_;
    std::map<std::string, engine::AudioClipRef, std::less<>> keptSounds_;
};

// Decodes a RIFF WAVE file of 8-bit (unsigned) or 16-bit (signed) PCM, mono or stereo, at any
// rate, into mono float samples in [-1, 1); stereo is mixed as the mean of the two channels.
// On failure returns nullptr and sets fault to a one-line description. Every read is checked
// against the buffer, whatever the chunk headers claim.
engine::AudioClipRef DecodeWav(std::span<const std::uint8_t> bytes, std::string clipName, std::string& fault);

}  // namespace platform::files
