/*
 * Loads texts and WAV sounds from below one root directory. A request passes through Resolve,
 * which refuses absolute paths and ".." parts, and then ReadFile. LoadText returns the content as
 * it is; LoadAudioClip hands it to DecodeWav, which walks the RIFF chunks and checks them before
 * MonoClip converts the samples. Faults travel back as text for the loaders to log. Decoded clips
 * are kept by path in keptSounds_, and reportedSounds_ holds sound faults already logged.
 */
#include "platform/files/FileAssets.h"

#include <climits>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/ByteReader.h"
#include "engine/Log.h"

namespace platform::files {

namespace fs = std::filesystem;

namespace {

// Far above any sound or clip we ship; a larger file is a mistake, not something to allocate for.
constexpr std::uintmax_t kMaxAssetBytes = 64u * 1024u * 1024u;

// The tag must hold at least four bytes, as nothing here checks its length. Case and blanks count:
// the format chunk's tag is "fmt " with the space.
bool TagIs(std::span<const std::uint8_t> tag, const char* text) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (tag[i] != static_cast<std::uint8_t>(text[i])) return false;
    }
    return true;
}

// Chunk ids go into messages; a corrupt one may hold any byte.
std::string TagText(std::span<const std::uint8_t> tag) {
    std::string out;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = static_cast<char>(tag[i]);
        // Bytes from 0x80 up become '?' whether char is signed (negative, so below 0x20) or
        // unsigned (above 0x7f).
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return out;
}

// Little-endian: the bytes FE FF make 0xFFFE, which is -2. Both at and at + 1 must lie inside b.
std::int16_t S16At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

// Missing is kept apart from Failed because the loaders return nothing silently for the first and
// log an error for the second.
enum class ReadStatus { Ok, Missing, Failed };

// Reads a whole file; on Failed, fault says why.
ReadStatus ReadFile(const fs::path& file, std::string& content, std::string& fault) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (!fs::exists(status)) return ReadStatus::Missing;
    // Tested before the size is asked for, since a directory has no useful one.
    if (!fs::is_regular_file(status)) {
        fault = "not a regular file";
        return ReadStatus::Failed;
    }
    const auto size = fs::file_size(file, ec);
    if (ec) {
        fault = "cannot read its size: " + ec.message();
        return ReadStatus::Failed;
    }
    if (size > kMaxAssetBytes) {
        fault = "too large (" + std::to_string(size) + " bytes, at most " + std::to_string(kMaxAssetBytes) + ")";
        return ReadStatus::Failed;
    }
    // Running out of memory while the content grows also ends as a fault instead of leaving the
    // loader as an exception.
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            fault = "cannot be opened";
            return ReadStatus::Failed;
        }
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            fault = "read error";
            return ReadStatus::Failed;
        }
    } catch (const std::exception& e) {
        fault = std::string("read error: ") + e.what();
        return ReadStatus::Failed;
    }
    return ReadStatus::Ok;
}

// The PCM layout a fmt chunk declares.
struct WavFormat {
    // blockAlign is the size of one frame in bytes, a frame being one sample for each channel.
    std::uint16_t channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t sampleRate = 0;
};

// A fmt chunk's body of at least 16 bytes, checked for what the face plays: PCM, mono or
// stereo, 8 or 16 bits, a block size that matches.
bool ReadFormat(std::span<const std::uint8_t> body, WavFormat& f, std::string& fault) {
    // The order of the reads is the layout of the chunk. Their results go unchecked because the
    // fields add up to 16 bytes, which the caller has made sure of. byteRate is read only to move
    // the cursor on.
    engine::ByteReader cursor(body);
    std::uint16_t formatTag = 0;
    std::uint32_t byteRate = 0;
    cursor.ReadUint16LittleEndian(formatTag);
    cursor.ReadUint16LittleEndian(f.channels);
    cursor.ReadUint32LittleEndian(f.sampleRate);
    cursor.ReadUint32LittleEndian(byteRate);
    cursor.ReadUint16LittleEndian(f.blockAlign);
    cursor.ReadUint16LittleEndian(f.bits);
    if (formatTag != 1) {
        fault = "unsupported format tag " + std::to_string(formatTag) + " (only PCM, tag 1)";
        return false;
    }
    if (f.channels != 1 && f.channels != 2) {
        fault = "unsupported channel count " + std::to_string(f.channels) + " (mono or stereo only)";
        return false;
    }
    if (f.bits != 8 && f.bits != 16) {
        fault = "unsupported sample size of " + std::to_string(f.bits) + " bits (8 or 16 only)";
        return false;
    }
    // The clip stores its rate as an int, hence the upper bound.
    if (f.sampleRate == 0 || f.sampleRate > static_cast<std::uint32_t>(INT_MAX)) {
        fault = "invalid sample rate " + std::to_string(f.sampleRate);
        return false;
    }
    // Stereo at 16 bits gives 2 * 2 = 4. The match also proves blockAlign is not zero, which the
    // later divisions by it need, and that MonoClip's sample offsets stay inside a frame.
    const unsigned frameBytes = f.channels * (f.bits / 8u);
    if (f.blockAlign != frameBytes) {
        fault = "block align " + std::to_string(f.blockAlign) + " does not match " + std::to_string(f.channels) +
                " channel(s) of " + std::to_string(f.bits) + " bits (" + std::to_string(frameBytes) + ")";
        return false;
    }
    return true;
}

// The data chunk's frames as mono samples in -1..1.
engine::AudioClipRef MonoClip(std::span<const std::uint8_t> data, const WavFormat& f, std::string clipName) {
    // Expects a format that ReadFormat accepted and data of whole frames. The samples are copied,
    // so the clip does not depend on the file's bytes afterwards.
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = std::move(clipName);
    clip->sampleRate = static_cast<int>(f.sampleRate);
    const std::size_t frames = data.size() / f.blockAlign;
    clip->samples.resize(frames);
    const std::size_t bytesPerSample = f.bits / 8u;
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (std::size_t c = 0; c < f.channels; ++c) {
            const std::size_t at = i * f.blockAlign + c * bytesPerSample;
            // 16-bit samples are signed, so -32768 becomes -1. 8-bit ones are unsigned around 128:
            // 0 becomes -1, 128 becomes 0 and 255 about 0.99.
            if (f.bits == 16) {
                sum += static_cast<float>(S16At(data, at)) / 32768.0f;
            } else {
                sum += static_cast<float>(static_cast<int>(data[at]) - 128) / 128.0f;
            }
        }
        // Stereo is averaged; a plain sum of two samples at -1 would give -2, outside the range.
        clip->samples[i] = f.channels == 2 ? sum * 0.5f : sum;
    }
    return clip;
}

}  // namespace

engine::AudioClipRef DecodeWav(std::span<const std::uint8_t> b, std::string clipName, std::string& fault) {
    // With 12 bytes present the three header reads below cannot run short, so their results are
    // not tested.
    if (b.size() < 12) {
        fault = "too short for a RIFF header (" + std::to_string(b.size()) + " bytes)";
        return nullptr;
    }
    engine::ByteReader file(b);
    std::span<const std::uint8_t> riffTag, formTag;
    std::uint32_t riffSize = 0;
    file.ReadSpan(4, riffTag);
    file.ReadUint32LittleEndian(riffSize);
    file.ReadSpan(4, formTag);
    if (!TagIs(riffTag, "RIFF")) {
        fault = "not a RIFF file (starts with '" + TagText(riffTag) + "')";
        return nullptr;
    }
    if (!TagIs(formTag, "WAVE")) {
        fault = "a RIFF file of form '" + TagText(formTag) + "', not WAVE";
        return nullptr;
    }
    // The declared size leaves out the tag and the size field itself, hence the 8: a 44-byte file
    // declares 36. In 32 bits a size close to the maximum would wrap round and pass the next
    // check.
    const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(riffSize);
    if (riffEnd > b.size()) {
        fault = "truncated: the RIFF header declares " + std::to_string(riffEnd) + " bytes but the file has " +
                std::to_string(b.size());
        return nullptr;
    }
    // A declared size below 4 does not even cover the form tag, and skipping 12 bytes below would
    // overrun the form.
    if (riffEnd < 12) {
        fault = "the RIFF header declares " + std::to_string(riffEnd) + " bytes, less than the header itself";
        return nullptr;
    }
    // Bytes after the RIFF form are not ours to read.
    engine::ByteReader chunks(b.first(static_cast<std::size_t>(riffEnd)));
    chunks.Skip(12);

    bool haveFormat = false;
    WavFormat format;
    std::span<const std::uint8_t> data;
    // A flag of its own, because a data chunk may be empty: that gives a clip without samples, not
    // a fault.
    bool haveData = false;

    // Fewer than 8 bytes cannot hold another chunk header, so such a tail is ignored.
    while (chunks.Remaining() >= 8) {
        const std::size_t header = chunks.Position();
        std::span<const std::uint8_t> tag, body;
        std::uint32_t size = 0;
        chunks.ReadSpan(4, tag);
        chunks.ReadUint32LittleEndian(size);
        const std::size_t left = chunks.Remaining();
        if (!chunks.ReadSpan(size, body)) {
            fault = "chunk '" + TagText(tag) + "' at byte " + std::to_string(header) + " declares " + std::to_string(size) +
                    " bytes but only " + std::to_string(left) + " remain";
            return nullptr;
        }
        // The two chunks may come in either order, so conversion waits until the loop is over.
        // Chunks with other tags are passed over.
        if (TagIs(tag, "fmt ")) {
            if (haveFormat) {
                fault = "a second fmt chunk at byte " + std::to_string(header);
                return nullptr;
            }
            if (body.size() < 16) {
                fault = "the fmt chunk is " + std::to_string(body.size()) + " bytes, it needs at least 16";
                return nullptr;
            }
            if (!ReadFormat(body, format, fault)) return nullptr;
            haveFormat = true;
        } else if (TagIs(tag, "data")) {
            if (haveData) {
                fault = "a second data chunk at byte " + std::to_string(header);
                return nullptr;
            }
            // Only a view into the caller's bytes; MonoClip copies from it before this function
            // returns.
            data = body;
            haveData = true;
        }
        // Chunks are padded to an even size; a missing pad byte at the very end is harmless.
        if ((body.size() & 1u) != 0) chunks.Skip(1);
    }
    if (!haveFormat) {
        fault = "no fmt chunk";
        return nullptr;
    }
    if (!haveData) {
        fault = "no data chunk";
        return nullptr;
    }
    if (data.size() % format.blockAlign != 0) {
        fault = "the data chunk's " + std::to_string(data.size()) + " bytes are not a whole number of " +
                std::to_string(format.blockAlign) + "-byte frames";
        return nullptr;
    }
    return MonoClip(data, format, std::move(clipName));
}

FileAssets::FileAssets(fs::path root) : root_(std::move(root)) {}

std::optional<fs::path> FileAssets::Resolve(std::string_view path, std::string_view extension) const {
    const fs::path relative{std::string(path)};
    // An absolute path has to be refused here, because joining it with / below would replace root_
    // altogether.
    bool escapes = path.empty() || relative.is_absolute() || relative.has_root_name();
    for (const auto& part : relative) {
        // Parts are compared whole: "a..b" passes, while "a/../b" is refused even though it would
        // stay inside.
        if (part == "..") escapes = true;
    }
    if (escapes) {
        engine::Debug::LogError("Asset path '" + std::string(path) + "' is not a path inside the asset directory '" +
                                root_.string() + "'");
        return std::nullopt;
    }
    fs::path file = root_ / relative;
    // Appends to the name, so "beep.v2" becomes "beep.v2.wav"; replace_extension would lose the
    // ".v2".
    if (!extension.empty()) file += extension;
    return file;
}

engine::AudioClipRef FileAssets::LoadAudioClip(std::string_view path) {
    // A kept clip is returned without a look at the disk, so a file changed later is not noticed.
    if (const auto kept = keptSounds_.find(path); kept != keptSounds_.end()) return kept->second;
    const auto file = Resolve(path, ".wav");
    if (!file) return nullptr;
    std::string content, fault;
    switch (ReadFile(*file, content, fault)) {
        case ReadStatus::Missing: return nullptr;
        case ReadStatus::Failed:
            ReportBadSound(*file, fault);
            return nullptr;
        case ReadStatus::Ok: break;
    }
    // The clip is named after the last part of the path, without the extension: "voices/hello"
    // gives "hello".
    const auto slash = path.find_last_of('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    auto clip = DecodeWav(bytes, std::move(name), fault);
    // A bad file is not remembered as such and is read again at the next request. Nothing is
    // evicted either: once kMaxKeptSounds clips are kept, further sounds are decoded at each load.
    if (!clip) ReportBadSound(*file, fault);
    else if (keptSounds_.size() < kMaxKeptSounds) keptSounds_.emplace(path, clip);
    return clip;
}

void FileAssets::ReportBadSound(const fs::path& file, const std::string& fault) {
    std::string line = "Sound '" + file.string() + "': " + fault;
    // The text holds both file and fault, so a file that fails in a new way is logged again. When
    // the set is full, new faults are still logged but not remembered, and so can repeat.
    if (reportedSounds_.count(line) != 0) return;
    if (reportedSounds_.size() < kMaxReportedSounds) reportedSounds_.insert(line);
    engine::Debug::LogError(line + "; it plays as silence");
}

// Keeps nothing between calls. An empty file gives an empty string, which differs from the nullopt
// of a missing or failed one.
std::optional<std::string> FileAssets::LoadText(std::string_view path) {
    const auto file = Resolve(path, {});
    if (!file) return std::nullopt;
    std::string content, fault;
    switch (ReadFile(*file, content, fault)) {
        case ReadStatus::Missing: return std::nullopt;
        case ReadStatus::Failed:
            engine::Debug::LogError("Asset '" + file->string() + "': " + fault);
            return std::nullopt;
        case ReadStatus::Ok: break;
    }
    return content;
}

}  // namespace platform::files
