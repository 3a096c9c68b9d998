// The file system backend the app's text files are written through.

#include "platform/files/FileOutputBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileOutputBackendTest : public ::testing::Test {
protected:
    FileOutputBackendTest() {
        // mkdtemp writes the chosen name over the six X's, so it needs a buffer of its own that
        // may be changed, not a temporary's text.
        std::string pattern = (fs::temp_directory_path() / "zelto-dev-files-XXXXXX").string();
        root = mkdtemp(pattern.data());
    }
    ~FileOutputBackendTest() override {
        // The error_code overload reports a failed removal instead of throwing, and an exception
        // leaving a destructor would end the whole run.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A file that cannot be opened reads as "", so only a comparison with text that is not empty
    // shows that it exists.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Path(const char* relative) const { return (root / relative).string(); }

    fs::path root;
    platform::files::FileOutputBackend files;
    // Shared by the calls of a test. A test that checks the reason clears it first where an
    // earlier failure could have left text that would pass.
    std::string error;
};

TEST_F(FileOutputBackendTest, MakesNestedFoldersAndAcceptsOneThatExists) {
    EXPECT_TRUE(files.CreateDirectory(Path("a/b/Debug"), error)) << error;
    EXPECT_TRUE(fs::is_directory(root / "a/b/Debug"));
    EXPECT_TRUE(files.CreateDirectory(Path("a/b/Debug"), error)) << error;
}

TEST_F(FileOutputBackendTest, TruncatesOrAppendsAndCreatesEitherWay) {
    for (auto mode : {engine::FileMode::Append, engine::FileMode::CreateOrTruncate}) {
        // Each mode gets its own file name, so the first Open finds nothing there and has to
        // create the file, and the second finds "first\n" to keep or drop.
        const std::string path = Path(mode == engine::FileMode::Append ? "appended.txt" : "truncated.txt");
        auto stream = files.Open(path, mode, error);
        ASSERT_TRUE(stream) << error;
        ASSERT_TRUE(stream->Write("first\n", error));
        stream->Close();
        stream = files.Open(path, mode, error);
        ASSERT_TRUE(stream->Write("second\n", error));
        ASSERT_TRUE(stream->Flush(error));
        stream->Close();
        EXPECT_EQ(Read(path), mode == engine::FileMode::Append ? "first\nsecond\n" : "second\n");
    }
}

TEST_F(FileOutputBackendTest, TwoWritersShareAFileAndWritesLandBeforeClose) {
    const std::string path = Path("shared.txt");
    auto one = files.Open(path, engine::FileMode::CreateOrTruncate, error);
    // The truncating open has to come first: `two` writes only after it, so nothing of its text
    // can be cut away.
    auto two = files.Open(path, engine::FileMode::Append, error);
    ASSERT_TRUE(one && two) << error;
    ASSERT_TRUE(two->Write("from two\n", error));
    // `one` has written nothing, and `two` is never flushed: its bytes must be in the file from
    // Write alone, and flushing the other stream must not disturb them.
    ASSERT_TRUE(one->Flush(error));
    EXPECT_EQ(Read(path), "from two\n");  // readable while both are open
    one->Close();
    EXPECT_FALSE(one->Write("closed\n", error));
}

// A FIFO at the log's name would block the open until something reads it, and every write after.
TEST_F(FileOutputBackendTest, AnythingButARegularFileIsRefusedWithoutBlocking) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "emscripten's mkfifo makes a regular file";
#endif
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // Non-blocking, or this open would itself wait for a writer. With a reader present even a
    // non-blocking open for writing succeeds, so the refusal has to come from the file's type;
    // "unread-fifo" covers the other case, where such an open fails by itself.
    const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);  // a FIFO someone reads
    ASSERT_EQ(::mkfifo(Path("unread-fifo").c_str(), 0600), 0);
    fs::create_directory(root / "folder");
    for (const char* name : {"fifo", "unread-fifo", "folder"}) {
        for (auto mode : {engine::FileMode::Append, engine::FileMode::CreateOrTruncate}) {
            SCOPED_TRACE(name);
            error.clear();
            EXPECT_EQ(files.Open(Path(name), mode, error), nullptr);
            EXPECT_EQ(error, "not a regular file");
        }
    }
    ::close(reader);
}

TEST_F(FileOutputBackendTest, FailuresComeBackWithTheSystemsReason) {
    std::ofstream(root / "plain-file") << "x";
    EXPECT_FALSE(files.CreateDirectory(Path("plain-file/Debug"), error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(files.CreateDirectory(Path("plain-file"), error));  // a file, not a folder
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_EQ(files.Open(Path("missing/f.txt"), engine::FileMode::Append, error), nullptr);
    // Open does not make missing parent folders; that is left to CreateDirectory.
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(files.Open(root.string(), engine::FileMode::Append, error), nullptr);  // a folder
}

}  // namespace
