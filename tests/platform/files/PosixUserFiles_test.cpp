/*
 * Checks PosixUserFiles::Read on real files: the bytes it returns up to a size cap and, for each
 * kind of bad path, the exact one-line error. The fixture gives each test a temporary directory,
 * which Path and Write name and fill. The label passed to Read, here "scenario file", turns up in
 * the error, and the cap is engine::kMaxUserFileSize unless the caller passes another as the last
 * argument.
 */
#include "platform/files/PosixUserFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform::files {
namespace {

namespace fs = std::filesystem;

class PosixUserFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/zelto-user-files-XXXXXX";
        // mkdtemp puts the real name into the array, so dir_ is set only afterwards. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Write(const std::string& name, const std::string& text) const {
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }

    fs::path dir_;
    PosixUserFiles files_;
};

TEST_F(PosixUserFilesTest, ReadsARegularFileWhole) {
    constexpr char kBytes[] = "at 1 ping\r\n\0binary\xFF";
    const std::string text(kBytes, sizeof kBytes - 1);  // the NUL inside, not the one that ends the literal
    std::string read, error;
    ASSERT_TRUE(files_.Read(Write("show.txt", text), "scenario file", read, error)) << error;
    EXPECT_EQ(read, text);
    // Exactly at the cap is still a user file.
    const std::string largest(engine::kMaxUserFileSize, 'x');
    ASSERT_TRUE(files_.Read(Write("largest.txt", largest), "scenario file", read, error)) << error;
    EXPECT_EQ(read.size(), largest.size());
}

TEST_F(PosixUserFilesTest, AScenarioMayBeAsLargeAsTheLargestRecording) {
    // Sparse files: they cost no disk.
    const auto sized = [&](const std::string& name, std::size_t size) {
        { std::ofstream(Path(name), std::ios::binary) << "#"; }
        // The block above has closed the stream, so the "#" is written before the file is
        // stretched; the rest reads as zeros.
        fs::resize_file(Path(name), size);
        return Path(name);
    };
    std::string text, error;
    // One byte over the default cap passes because the larger one is given; below, one byte over
    // that is refused, and the message names the cap in force.
    EXPECT_TRUE(files_.Read(sized("long.txt", engine::kMaxUserFileSize + 1), "scenario file", text, error,
                            engine::kMaxScenarioFileSize))
        << error;
    EXPECT_EQ(text.size(), engine::kMaxUserFileSize + 1);
    const std::string huge = sized("huge.txt", engine::kMaxScenarioFileSize + 1);
    EXPECT_FALSE(files_.Read(huge, "scenario file", text, error, engine::kMaxScenarioFileSize));
    EXPECT_EQ(error, "cannot read scenario file '" + huge + "': larger than 64 MiB");
}

TEST_F(PosixUserFilesTest, ABadPathIsRefusedAtOnceWithOneLine) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = Path("large.txt");
    { std::ofstream(large, std::ios::binary) << "x"; }
    fs::resize_file(large, engine::kMaxUserFileSize + 1);  // sparse: costs no disk
    const std::string locked = Write("locked.txt", "at 1 ping\n");
    ::chmod(locked.c_str(), 0);
    const bool root = ::geteuid() == 0;  // root reads a file whatever its mode

    struct Case {
        std::string path;
        std::string line;
    };
    // Builds the line for paths that need no escaping. Those with control bytes are shown in
    // double quotes with escapes, so their lines are spelled out in the table.
    const auto refused = [](const std::string& path, const std::string& reason) {
        return "cannot read scenario file '" + path + "': " + reason;
    };
    // /proc/self/mem passes as a regular file and opens, but nothing is mapped at address 0, so it
    // covers a read that fails after a good open. The NUL case passes its length of 9, or the
    // string would end at "show"; a system call would stop there too and look for another file
    // than the one named.
    std::vector<Case> cases = {
        {dir_.string(), refused(dir_.string(), "not a regular file")},
        {"/dev/zero", refused("/dev/zero", "not a regular file")},
#ifndef __EMSCRIPTEN__  // there mkfifo makes a regular file, and /proc/self/mem reads as an empty one
        {fifo, refused(fifo, "not a regular file")},
        {"/proc/self/mem", refused("/proc/self/mem", "read error (Input/output error)")},
#endif
        {Path("missing.txt"), refused(Path("missing.txt"), "no such file")},
        {Path("missing.txt") + "/below", refused(Path("missing.txt") + "/below", "no such file")},
        {large, refused(large, "larger than 4 MiB")},
        {"", refused("", "no such file")},
        {Path("new\nline.txt"), "cannot read scenario file \"" + dir_.string() + "/new\\nline.txt\": no such file"},
        {std::string("show\0.txt", 9), "cannot read scenario file \"show\\x00.txt\": the path holds a NUL byte"},
    };
    // Left out for root, for whom the read would succeed.
    if (!root) cases.push_back({locked, refused(locked, "permission denied")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text = "kept", error;
        EXPECT_FALSE(files_.Read(c.path, "scenario file", text, error));
        EXPECT_EQ(error, c.line);
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(text, "kept") << "a refused file leaves the text as it was";
    }
}

}  // namespace
}  // namespace platform::files
