/*
 * Checks the decoding of WAV bytes into mono float clips, and the asset loader that reads sounds
 * and texts below a root folder. Wav builds small files in memory, right or deliberately wrong,
 * and the decoder must either return a clip or return null and name the fault. The loader tests
 * write such bytes into a temporary folder and watch the log, since the loader reports a bad file
 * there and stays silent about a missing one.
 */
#include "platform/files/FileAssets.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using platform::files::DecodeWav;
using platform::files::FileAssets;

// WAV numbers are little-endian, so the low byte goes first whatever the machine's own order.
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}
// Tag must have at least four characters; shorter names carry their padding, as in "fmt " with a
// space.
void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// The fields of a handmade WAV file; each can be set wrong on purpose.
struct Wav {
    std::uint16_t format = 1, channels = 1, bits = 16;
    std::uint32_t rate = 8000;
    int blockAlign = -1;          // -1: the right value
    Bytes data;
    bool withFormat = true, withData = true;
    Bytes extraChunkBefore;       // a whole chunk put before fmt, for chunks we must skip

    // Without an extra chunk, fmt starts at byte 12, data at byte 36, the data size sits at byte
    // 40 and samples begin at 44. The malformed cases patch bytes by these offsets, so a change of
    // layout here must be carried over to them.
    Bytes Build() const {
        Bytes body;
        PutTag(body, "WAVE");
        body.insert(body.end(), extraChunkBefore.begin(), extraChunkBefore.end());
        if (withFormat) {
            PutTag(body, "fmt ");
            Put32(body, 16);
            Put16(body, format);
            Put16(body, channels);
            Put32(body, rate);
            // The bytes of one frame over all channels: 2 channels of 16 bits give 4.
            const auto align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
            Put32(body, rate * static_cast<std::uint32_t>(align));
            Put16(body, static_cast<std::uint16_t>(align));
            Put16(body, bits);
        }
        if (withData) {
            PutTag(body, "data");
            Put32(body, static_cast<std::uint32_t>(data.size()));
            body.insert(body.end(), data.begin(), data.end());
        }
        Bytes file;
        PutTag(file, "RIFF");
        // The RIFF size counts all that follows it, the WAVE tag included, so it is the file's
        // length less 8.
        Put32(file, static_cast<std::uint32_t>(body.size()));
        file.insert(file.end(), body.begin(), body.end());
        return file;
    }
};

Bytes Samples16(std::initializer_list<std::int16_t> values) {
    Bytes b;
    // The cast to unsigned keeps the bit pattern: -32768 is stored as 0x8000.
    for (auto v : values) Put16(b, static_cast<std::uint16_t>(v));
    return b;
}

TEST(DecodeWav, PcmMonoAndStereoAt8And16Bits) {
    std::string fault;
    Wav mono16;
    mono16.rate = 22050;
    mono16.data = Samples16({0, 16384, -32768, 32767});
    auto clip = DecodeWav(mono16.Build(), "beep", fault);
    ASSERT_NE(clip, nullptr) << fault;
    EXPECT_EQ(clip->name, "beep");
    EXPECT_EQ(clip->sampleRate, 22050);
    ASSERT_EQ(clip->samples.size(), 4u);
    // 16-bit samples are divided by 32768, so 16384 gives 0.5 and -32768 exactly -1, while 32767
    // falls just short of 1 and needs the tolerance below.
    EXPECT_FLOAT_EQ(clip->samples[1], 0.5f);
    EXPECT_FLOAT_EQ(clip->samples[2], -1.0f);
    EXPECT_NEAR(clip->samples[3], 1.0f, 1e-4f);

    Wav stereo16;
    stereo16.channels = 2;
    stereo16.data = Samples16({16384, -16384, 32767, 32767});  // frames: (0.5, -0.5), (1, 1)
    clip = DecodeWav(stereo16.Build(), "s", fault);
    ASSERT_NE(clip, nullptr) << fault;
    // Stereo is mixed to mono by averaging each frame, so four values make two samples and
    // opposite channels cancel to 0.
    ASSERT_EQ(clip->samples.size(), 2u);
    EXPECT_FLOAT_EQ(clip->samples[0], 0.0f);
    EXPECT_NEAR(clip->samples[1], 1.0f, 1e-4f);

    Wav stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    stereo8.data = {128, 128, 255, 192, 0, 0};  // unsigned, 128 is silence
    // The declared size is 3 but four bytes follow, as RIFF pads odd chunks to an even length. A
    // walk that missed the pad byte would look for fmt one byte too early.
    stereo8.extraChunkBefore = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size, padded
    clip = DecodeWav(stereo8.Build(), "s8", fault);
    ASSERT_NE(clip, nullptr) << fault;
    ASSERT_EQ(clip->samples.size(), 3u);
    EXPECT_FLOAT_EQ(clip->samples[0], 0.0f);
    // Left is (255 - 128) / 128 and right is (192 - 128) / 128 = 0.5, averaged.
    EXPECT_FLOAT_EQ(clip->samples[1], (127.0f / 128 + 0.5f) / 2);
    EXPECT_FLOAT_EQ(clip->samples[2], -1.0f);
    // Length counts frames, not bytes or single channel values: six bytes of 8-bit stereo are 3
    // frames.
    EXPECT_FLOAT_EQ(clip->length(), 3.0f / 8000);
}

struct BadWav {
    const char* label;
    Bytes bytes;
    // The whole expected message, compared exactly, so a new wording in the decoder must be
    // repeated here.
    std::string fault;
};

TEST(DecodeWav, MalformedFilesAreRefusedWithTheirFault) {
    Wav good;
    good.data = Samples16({1, 2, 3, 4});
    // 44 bytes of headers and 8 of samples: the 52 bytes quoted in the messages below.
    const Bytes whole = good.Build();

    // Changes a copy of the good file before it is built, so the sizes stay consistent and only
    // the changed field is wrong.
    auto with = [&](auto change) {
        Wav w = good;
        change(w);
        return w.Build();
    };
    // The headers still declare 52 bytes while 49 are left.
    Bytes truncated(whole.begin(), whole.end() - 3);
    Bytes dataTooLong = whole;
    dataTooLong[40] = 200;  // the data chunk's size field claims more than the file holds
    Bytes riffTooShort = whole;
    // A size of 20 ends the form at byte 28; the fmt contents start at byte 20, so 8 of their 16
    // bytes remain.
    riffTooShort[4] = 20;  // the RIFF form ends inside the fmt chunk
    Bytes notRiff = whole;
    notRiff[0] = 'X';
    Bytes notWave = whole;
    notWave[8] = 'A';
    Bytes shortFormat = whole;
    shortFormat[16] = 14;
    // A RIFF size below 4 ends the form inside its own header: the chunk walk must not wrap.
    auto riffSized = [&](std::uint8_t size) {
        Bytes b = whole;
        b[4] = size;
        // The size takes four bytes; the upper three are cleared so that it is exactly the value
        // given.
        b[5] = b[6] = b[7] = 0;
        return b;
    };

    const std::vector<BadWav> cases = {
        {"too short", Bytes(whole.begin(), whole.begin() + 11), "too short for a RIFF header (11 bytes)"},
        {"not RIFF", notRiff, "not a RIFF file (starts with 'XIFF')"},
        {"not WAVE", notWave, "a RIFF file of form 'AAVE', not WAVE"},
        {"truncated", truncated, "truncated: the RIFF header declares 52 bytes but the file has 49"},
        {"data size past the end", dataTooLong, "chunk 'data' at byte 36 declares 200 bytes but only 8 remain"},
        {"RIFF size inside a chunk", riffTooShort, "chunk 'fmt ' at byte 12 declares 16 bytes but only 8 remain"},
        {"RIFF size 0", riffSized(0), "the RIFF header declares 8 bytes, less than the header itself"},
        {"RIFF size 3", riffSized(3), "the RIFF header declares 11 bytes, less than the header itself"},
        {"RIFF size 4, no chunks", riffSized(4), "no fmt chunk"},
        {"short fmt", shortFormat, "the fmt chunk is 14 bytes, it needs at least 16"},
        {"float samples", with([](Wav& w) { w.format = 3; }), "unsupported format tag 3 (only PCM, tag 1)"},
        {"24-bit", with([](Wav& w) { w.bits = 24; }), "unsupported sample size of 24 bits (8 or 16 only)"},
        {"three channels", with([](Wav& w) { w.channels = 3; }), "unsupported channel count 3 (mono or stereo only)"},
        {"rate 0", with([](Wav& w) { w.rate = 0; }), "invalid sample rate 0"},
        {"block align", with([](Wav& w) { w.blockAlign = 4; }),
         "block align 4 does not match 1 channel(s) of 16 bits (2)"},
        {"half a frame", with([](Wav& w) { w.data.push_back(0); }),
         "the data chunk's 9 bytes are not a whole number of 2-byte frames"},
        {"no fmt", with([](Wav& w) { w.withFormat = false; }), "no fmt chunk"},
        {"no data", with([](Wav& w) { w.withData = false; }), "no data chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string fault;
        EXPECT_EQ(DecodeWav(c.bytes, "x", fault), nullptr);
        EXPECT_EQ(fault, c.fault);
    }
}

// Every prefix of a good file is refused cleanly; run under the address sanitizer this shows
// that no read goes past the buffer whatever the headers say.
TEST(DecodeWav, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
    Wav good;
    good.channels = 2;
    good.data = Samples16({1, 2, 3, 4, 5, 6});
    const Bytes whole = good.Build();
    // Stops short of the full length, the one size that is valid. The RIFF header keeps declaring
    // the full size, so even a cut between two chunks is noticed.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        // Copied into a vector of its own so that the buffer ends where the prefix does; a view
        // into whole would hide a read past the end.
        const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        std::string fault;
        EXPECT_EQ(DecodeWav(prefix, "x", fault), nullptr) << n;
        EXPECT_FALSE(fault.empty()) << n;
    }
}

class FileAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The process id and a random number keep test runs at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() /
                ("zelto-assets-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        fs::create_directories(root_ / "Sounds");
    }
    void TearDown() override {
        // Takes the error code so that a failed cleanup does not throw out of the teardown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // The folder must exist already, as opening a file does not create it. A failed assertion here
    // returns from Write alone, while the test goes on.
    void Write(const std::string& relative, const Bytes& bytes) {
        std::ofstream out(root_ / relative, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    fs::path root_;
};

TEST_F(FileAssetsTest, LoadsSoundsByResourcePathAndTextByFileName) {
    Wav w;
    w.data = Samples16({0, 0, 0});
    Write("Sounds/alarm.wav", w.Build());
    Write("Sounds/notes.txt", {'h', 'i', '\n'});
    testsupport::LogCapture log;
    FileAssets assets(root_);

    // Sounds are named without their extension and the clip takes the last part of the path; texts
    // are named with it.
    const auto clip = assets.LoadAudioClip("Sounds/alarm");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "alarm");
    EXPECT_EQ(clip->samples.size(), 3u);
    EXPECT_EQ(assets.LoadText("Sounds/notes.txt"), "hi\n");

    EXPECT_EQ(assets.LoadAudioClip("Sounds/none"), nullptr);
    EXPECT_FALSE(assets.LoadText("Clips/none.json").has_value());
    EXPECT_TRUE(log.messages().empty()) << "a missing asset is not a fault";

    // A sound is read once: the next play has it without the disk.
    fs::remove(root_ / "Sounds/alarm.wav");
    // The file is gone, so getting the same pointer proves that the clip came from memory.
    EXPECT_EQ(assets.LoadAudioClip("Sounds/alarm"), clip);
}

TEST_F(FileAssetsTest, BadFilesAndPathsLogOneErrorNamingTheFile) {
    Write("Sounds/broken.wav", {'R', 'I', 'F', 'F'});
    // A folder with a text file's name: it exists, so it counts as a fault and not as a missing
    // asset.
    fs::create_directories(root_ / "Clips" / "dir.json");
    testsupport::LogCapture log;
    FileAssets assets(root_);

    // The face asks for a sound each time it plays it; the fault is worth one line, not one per play.
    for (int play = 0; play < 3; ++play) EXPECT_EQ(assets.LoadAudioClip("Sounds/broken"), nullptr);
    ASSERT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_EQ(log.texts()[0], "Sound '" + (root_ / "Sounds/broken.wav").string() +
                                  "': too short for a RIFF header (4 bytes); it plays as silence");

    log.Clear();
    EXPECT_FALSE(assets.LoadText("Clips/dir.json").has_value());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains("dir.json': not a regular file"));

    // Paths that climb out of the root, start at the file system's root or are empty are refused
    // with an error, unlike a missing file, which is silent.
    for (const char* escaping : {"../outside.txt", "/etc/passwd", "Sounds/../../x", ""}) {
        log.Clear();
        EXPECT_FALSE(assets.LoadText(escaping).has_value()) << escaping;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << escaping;
    }
}

}  // namespace
