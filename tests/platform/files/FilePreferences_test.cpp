/*
 * Checks FilePreferences against real files in a fresh directory per test: what one object sets,
 * another made on the same path must read back. Tests plant a file, construct the preferences on
 * it and then look at the values returned, the lines caught by log_ and the names and bytes left
 * in the directory. Loading, with its log line, happens in the constructor, and a SetInt has
 * reached the disk by the time it returns. So a file must be planted, and the log cleared, before
 * the object is made.
 */
#include "platform/files/FilePreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using platform::files::FilePreferences;

// Root reads a file whatever its mode says. While one lives, this thread gives up the two
// capabilities that let it (capabilities are a thread's own), as a user's process never had them,
// and takes them back when it goes: a suite run as root still sees a file it may not read.
class WithoutReadOverride {
public:
    WithoutReadOverride() {
#ifdef __linux__
        // If the capabilities cannot be read there is nothing to restore, so lowered_ stays false
        // and the destructor leaves the thread alone.
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Only the effective set is lowered. The permitted set keeps both capabilities, and that
        // is what allows the destructor to raise them again.
        lowered[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
#endif
    }
    ~WithoutReadOverride() {
#ifdef __linux__
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
#endif
    }
    // A copy would carry lowered_ along and give the capabilities back when it died, while the
    // first object was still meant to hold them down.
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

private:
#ifdef __linux__
    // Pid 0 means the calling thread, so the object must be destroyed on the thread that made it.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 spreads 64 capability bits over two 32-bit elements, and the kernel reads and
    // writes both. The two bits lowered here are in the first.
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
#endif
};

class FilePreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The process id and a random number keep test programs that run at the same time out of
        // each other's directories.
        dir_ = fs::temp_directory_path() /
               ("zelto-prefs-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        fs::create_directories(dir_);
    }

    void TearDown() override {
        std::error_code ignored;
        // Deleting entries needs write and search permission on the directory itself, so the
        // owner's rights are added before the removal. Errors are dropped, as the test's result is
        // already settled.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    fs::path path() const { return dir_ / "prefs.txt"; }

    static void WriteFile(const fs::path& file, const std::string& content) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
        // A fatal failure returns from this helper only; the calling test goes on.
        ASSERT_TRUE(out.good()) << file;
    }

    // A missing file also reads as "".
    static std::string ReadFile(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> EntriesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        // directory_iterator gives entries in no set order; sorting makes the list comparable with
        // a fixed one.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The one log line expected since the last clear, checked to name the file it is about.
    void ExpectOneLogLineNaming(const fs::path& file) {
        // A fatal failure here leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE; without that they could go on to index an empty message list.
        ASSERT_EQ(log_.messages().size(), 1u);
        EXPECT_NE(log_.messages()[0].text.find(file.string()), std::string::npos) << log_.messages()[0].text;
        EXPECT_TRUE(log_.messages()[0].type == engine::LogType::Warning || log_.messages()[0].type == engine::LogType::Error)
            << engine::LogTypeName(log_.messages()[0].type);
    }

    fs::path dir_;
    // Messages pile up over all the objects a test makes, so a count covers everything since the
    // last Clear.
    testsupport::LogCapture log_;
};

TEST_F(FilePreferencesTest, ValuesSurviveRestart) {
    {
        // This object is gone before the next is made, so the values checked after the block can
        // come only from the file.
        FilePreferences prefs(path());
        prefs.SetInt("volume", 7);
        prefs.SetInt("volume", 3);  // overwritten, only the last should persist
        prefs.SetInt("best", INT_MAX);
        // The magnitude of INT_MIN, 2147483648, is one more than an int can hold, so reading the
        // digits into an int and negating afterwards would overflow.
        prefs.SetInt("debt", INT_MIN);
        prefs.SetInt(" spaced key # with; odd:chars [x] ", -1);
        prefs.SetInt("ünïcødé", 12);
        prefs.SetInt("", 5);
        EXPECT_EQ(prefs.GetInt("volume", 0), 3);
    }
    FilePreferences reloaded(path());
    EXPECT_EQ(reloaded.GetInt("volume", 0), 3);
    EXPECT_EQ(reloaded.GetInt("best", 0), INT_MAX);
    EXPECT_EQ(reloaded.GetInt("debt", 0), INT_MIN);
    EXPECT_EQ(reloaded.GetInt(" spaced key # with; odd:chars [x] ", 0), -1);
    EXPECT_EQ(reloaded.GetInt("ünïcødé", 0), 12);
    EXPECT_EQ(reloaded.GetInt("", 0), 5);
    EXPECT_EQ(reloaded.GetInt("spaced key # with; odd:chars [x]", 99), 99);  // keys are not trimmed
    EXPECT_EQ(reloaded.GetInt("absent", 42), 42);
    EXPECT_TRUE(log_.messages().empty());
}

TEST_F(FilePreferencesTest, DeleteAllSurvivesRestart) {
    {
        FilePreferences prefs(path());
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.DeleteAll();
        EXPECT_EQ(prefs.GetInt("a", -1), -1);
    }
    {
        FilePreferences reloaded(path());
        EXPECT_EQ(reloaded.GetInt("a", -1), -1);
        EXPECT_EQ(reloaded.GetInt("b", -1), -1);
        // Writing into the emptied store shows that the file DeleteAll left can be loaded and
        // added to, and the checks below that "a" does not come back with it.
        reloaded.SetInt("c", 3);
    }
    FilePreferences again(path());
    EXPECT_EQ(again.GetInt("c", -1), 3);
    EXPECT_EQ(again.GetInt("a", -1), -1);
    EXPECT_TRUE(log_.messages().empty());
}

TEST_F(FilePreferencesTest, MissingFileIsSilentAndItsDirectoriesAreCreatedOnWrite) {
    fs::path nested = dir_ / "not" / "yet" / "there" / "prefs.txt";
    {
        FilePreferences prefs(nested);
        EXPECT_EQ(prefs.GetInt("volume", 9), 9);
        // The object has loaded and answered a GetInt by now, so neither step may make the file or
        // its parents.
        EXPECT_FALSE(fs::exists(nested));  // reading alone creates nothing
        prefs.SetInt("volume", 4);
    }
    EXPECT_TRUE(fs::is_regular_file(nested));
    FilePreferences reloaded(nested);
    EXPECT_EQ(reloaded.GetInt("volume", 9), 4);
    EXPECT_TRUE(log_.messages().empty());
}

// Files already on users' disks must keep loading, whatever the writer does today.
TEST_F(FilePreferencesTest, ReadsTheFileFormat) {
    WriteFile(path(), "zelto-preferences 1\nvolume=7\nname with spaces=-3\nzero=-0\n");
    FilePreferences prefs(path());
    EXPECT_EQ(prefs.GetInt("volume", 0), 7);
    EXPECT_EQ(prefs.GetInt("name with spaces", 0), -3);
    // The default of 5 tells a parsed "-0" from a line that was skipped.
    EXPECT_EQ(prefs.GetInt("zero", 5), 0);
    EXPECT_TRUE(log_.messages().empty());
}

// What an editor or a cut-short copy leaves is still read: nothing there is worth a log line.
TEST_F(FilePreferencesTest, LineEndsAsEditorsLeaveThemAreRead) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"CRLF line ends", "zelto-preferences 1\r\nvolume=7\r\nlives=3\r\n"},
        {"CR line ends", "zelto-preferences 1\rvolume=7\rlives=3\r"},
        {"mixed line ends and a byte-order mark", "\xEF\xBB\xBFzelto-preferences 1\rvolume=7\r\nlives=3\n"},
        {"no final line end", "zelto-preferences 1\nvolume=7\nlives=3"},
        {"blank lines", "zelto-preferences 1\n\nvolume=7\n\nlives=3\n\n"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        WriteFile(path(), content);
        // Cleared before the constructor runs, because loading is what would log.
        log_.Clear();
        FilePreferences prefs(path());
        EXPECT_TRUE(log_.messages().empty());
        EXPECT_EQ(prefs.GetInt("volume", -1), 7);
        EXPECT_EQ(prefs.GetInt("lives", -1), 3);
    }
}

// One bad line costs that line only; the file as it was is kept beside before it is rewritten.
TEST_F(FilePreferencesTest, BadLinesAreSkippedTheRestKeptAndTheOriginalSavedAsBad) {
    struct Case {
        const char* name;
        std::string content;
        int volume;  // what survives of the good "volume=7" line; -1 for nothing
    };
    // In each case "lives" is absent or its line is bad, so it must read as -1. A foreign header
    // costs only its own line, but a newer layout version drops everything, so "volume" is lost
    // there. 2147483648 and -2147483649 are each one step outside the int range. The binary case
    // passes its length, 4 + 8 + 3 = 15 bytes, because it starts with a NUL that would otherwise
    // end the string at once; it has several bad lines and still gets a single log line.
    const std::vector<Case> cases = {
        {"foreign header", "some-other-file 1\nvolume=7\n", 7},
        {"newer layout version", "zelto-preferences 2\nvolume=7\n", -1},
        {"line without '='", "zelto-preferences 1\nvolume=7\nlives 8\n", 7},
        {"empty value", "zelto-preferences 1\nvolume=7\nlives=\n", 7},
        {"not a number", "zelto-preferences 1\nvolume=7\nlives=many\n", 7},
        {"trailing junk", "zelto-preferences 1\nvolume=7\nlives=3x\n", 7},
        {"padded value", "zelto-preferences 1\nvolume=7\nlives= 3\n", 7},
        {"explicit plus", "zelto-preferences 1\nvolume=7\nlives=+3\n", 7},
        {"above int range", "zelto-preferences 1\nvolume=7\nlives=2147483648\n", 7},
        {"below int range", "zelto-preferences 1\nvolume=7\nlives=-2147483649\n", 7},
        {"repeated key: the later line wins", "zelto-preferences 1\nvolume=1\nvolume=7\n", 7},
        {"binary junk", std::string("\0\xff\xfe\nvolume=7\n=\n", 15), 7},
    };
    const fs::path bad = dir_ / "prefs.txt.bad";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its copy here, and the check that nothing is moved before a write
        // would trip over it.
        fs::remove(bad);
        WriteFile(path(), c.content);
        log_.Clear();
        {
            FilePreferences prefs(path());
            ASSERT_NO_FATAL_FAILURE(ExpectOneLogLineNaming(path()));
            EXPECT_EQ(prefs.GetInt("volume", -1), c.volume);
            EXPECT_EQ(prefs.GetInt("lives", -1), -1);
            EXPECT_FALSE(fs::exists(bad)) << "nothing is moved before a write needs it";

            prefs.SetInt("lives", 3);
            EXPECT_EQ(log_.messages().size(), 1u);
            EXPECT_EQ(ReadFile(bad), c.content);
            // By now the file on disk is one this object wrote, so a second write must not put it
            // over the saved original.
            prefs.SetInt("lives", 4);
            EXPECT_EQ(ReadFile(bad), c.content) << "only the unreadable original is kept";
        }
        FilePreferences reloaded(path());
        // The log has not been cleared since the first load, so the one line counted is still that
        // one.
        EXPECT_EQ(log_.messages().size(), 1u) << "the rewritten file should load cleanly";
        EXPECT_EQ(reloaded.GetInt("lives", -1), 4);
        EXPECT_EQ(reloaded.GetInt("volume", -1), c.volume);
    }
}

// A sparse file costs nothing on disk and would cost its whole size in memory.
TEST_F(FilePreferencesTest, OversizedFileIsNotReadAndIsKeptAsBad) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "emscripten's truncate keeps 32 bits of the length: a 3 GiB file cannot be made";
#endif
    WriteFile(path(), "zelto-preferences 1\nvolume=7\n");
    // Growing the file leaves its start intact: a good header and "volume=7", then a hole. Getting
    // -1 for "volume" below therefore shows that the file is refused whole, not read up to some
    // limit. The ull suffix matters, since 3 GiB is more than an int can hold.
    fs::resize_file(path(), 3ull << 30);
    {
        FilePreferences prefs(path());
        ASSERT_NO_FATAL_FAILURE(ExpectOneLogLineNaming(path()));
        EXPECT_NE(log_.messages()[0].text.find("too large"), std::string::npos) << log_.messages()[0].text;
        EXPECT_EQ(prefs.GetInt("volume", -1), -1);
        prefs.SetInt("lives", 3);
        EXPECT_EQ(log_.messages().size(), 1u);
    }
    // The full size at the new name shows that the original was kept as it was, not cut down to
    // what could be read.
    EXPECT_EQ(fs::file_size(dir_ / "prefs.txt.bad"), 3ull << 30);
    FilePreferences reloaded(path());
    EXPECT_EQ(reloaded.GetInt("lives", -1), 3);
}

// DeleteAll on a corrupt file leaves the in-memory values as they were (empty), yet the file
// must still be replaced.
TEST_F(FilePreferencesTest, DeleteAllReplacesCorruptFile) {
    WriteFile(path(), "garbage");
    {
        FilePreferences prefs(path());
        prefs.DeleteAll();
    }
    // The one line comes from loading; the rewrite by DeleteAll must add none.
    ASSERT_EQ(log_.messages().size(), 1u);
    FilePreferences reloaded(path());
    EXPECT_EQ(log_.messages().size(), 1u) << "the rewritten file should load cleanly";
}

TEST_F(FilePreferencesTest, UnreadableFileGivesDefaultsAndOneLogLine) {
    WriteFile(path(), "zelto-preferences 1\nvolume=7\n");
    fs::permissions(path(), fs::perms::none);
    // Lives to the end of the test, so both the probe and the load below run without the two
    // capabilities.
    WithoutReadOverride asAUser;
    // Only a real open tells whether the mode is enforced: lowering the capabilities may have
    // failed, or the file system may ignore modes.
    int probe = ::open(path().c_str(), O_RDONLY);
    if (probe >= 0) {
        ::close(probe);
        GTEST_SKIP() << "this file system lets anyone read a file of mode 000";
    }
    FilePreferences prefs(path());
    ASSERT_NO_FATAL_FAILURE(ExpectOneLogLineNaming(path()));
    EXPECT_EQ(prefs.GetInt("volume", -1), -1);
}

TEST_F(FilePreferencesTest, DirectoryInPlaceOfFileIsReportedAndValuesStayInMemory) {
    fs::create_directory(path());
    FilePreferences prefs(path());
    ASSERT_NO_FATAL_FAILURE(ExpectOneLogLineNaming(path()));
    EXPECT_EQ(prefs.GetInt("volume", -1), -1);

    // Separates the line logged by loading from the one the failed write must log, which has to be
    // an Error.
    log_.Clear();
    prefs.SetInt("volume", 5);
    ASSERT_NO_FATAL_FAILURE(ExpectOneLogLineNaming(path()));
    EXPECT_EQ(log_.messages()[0].type, engine::LogType::Error);
    EXPECT_EQ(prefs.GetInt("volume", -1), 5);
    EXPECT_TRUE(fs::is_directory(path()));
    EXPECT_EQ(EntriesInDir(), std::vector<std::string>{"prefs.txt"}) << "a failed write must clean up after itself";
}

TEST_F(FilePreferencesTest, UnwritableLocationLogsKeepsValueAndRetriesLater) {
    // With a regular file as its parent, the path can be neither opened nor have its directories
    // made, and this holds for root too, which a directory's mode would not stop.
    fs::path blocker = dir_ / "blocker";
    WriteFile(blocker, "a regular file where a directory should be");
    fs::path blocked = blocker / "prefs.txt";

    FilePreferences prefs(blocked);
    EXPECT_TRUE(log_.messages().empty()) << "no file there yet is not a fault";

    prefs.SetInt("volume", 7);
    ASSERT_NO_FATAL_FAILURE(ExpectOneLogLineNaming(blocked));
    EXPECT_EQ(log_.messages()[0].type, engine::LogType::Error);
    EXPECT_EQ(prefs.GetInt("volume", -1), 7);

    // The same value again must still reach the disk once it can: the last write never did.
    fs::remove(blocker);
    log_.Clear();
    // Memory already holds 7, so a SetInt that skipped unchanged values without noting the failed
    // write would leave the disk empty.
    prefs.SetInt("volume", 7);
    EXPECT_TRUE(log_.messages().empty());
    // Made while `prefs` still lives, so the value cannot have been written by its destructor.
    FilePreferences reloaded(blocked);
    EXPECT_EQ(reloaded.GetInt("volume", -1), 7);
}

// Whatever sits at the temporary name (a crashed run's leftover, a FIFO that would block the
// open for ever, a link that would redirect the write) is replaced, never written through.
TEST_F(FilePreferencesTest, WhateverSitsAtTheTemporaryNameIsReplacedNotOpened) {
    fs::path temporary = path();
    // Must match the temporary name FilePreferences uses in this process. If the two drift apart,
    // the planted entry is left over and the directory listing below fails.
    temporary += ".tmp." + std::to_string(::getpid());
    const fs::path victim = dir_ / "victim";
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"leftover file", [&] { WriteFile(temporary, "left by a write that crashed"); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0); }},
        {"symlink", [&] { fs::create_symlink(victim, temporary); }},
        {"dangling symlink", [&] { fs::create_symlink(dir_ / "nowhere", temporary); }},
    };
    int value = 0;
    for (const auto& [name, plant] : cases) {
        SCOPED_TRACE(name);
        WriteFile(victim, "not yours");
        plant();
        FilePreferences prefs(path());
        // prefs.txt stays from case to case, so each one writes a new number; reading it back
        // cannot be satisfied by the file of the case before.
        prefs.SetInt("volume", ++value);
        EXPECT_TRUE(log_.messages().empty());
        // A write through the symlink would change this text. One through the dangling link would
        // create "nowhere", which the listing below would show.
        EXPECT_EQ(ReadFile(victim), "not yours");
        EXPECT_EQ(EntriesInDir(), (std::vector<std::string>{"prefs.txt", "victim"}));
        EXPECT_EQ(FilePreferences(path()).GetInt("volume", -1), value);
        fs::remove(victim);
    }
}

TEST_F(FilePreferencesTest, WritesLeaveNoTemporaryFile) {
    FilePreferences prefs(path());
    prefs.SetInt("volume", 1);
    EXPECT_EQ(EntriesInDir(), std::vector<std::string>{"prefs.txt"});
    prefs.SetInt("lives", 2);
    // DeleteAll rewrites the file as well, so it has to clean up in the same way.
    prefs.DeleteAll();
    EXPECT_EQ(EntriesInDir(), std::vector<std::string>{"prefs.txt"});
    EXPECT_TRUE(log_.messages().empty());
}

TEST_F(FilePreferencesTest, KeysThatWouldBreakTheFileAreRefused) {
    FilePreferences prefs(path());
    prefs.SetInt("kept", 1);
    const std::string before = ReadFile(path());

    // In the file '=' ends a key and a CR or LF ends a line. "line\nbreak" set to 2 would come out
    // as two lines, "line" and "break=2".
    for (const std::string key : {"a=b", "=", "line\nbreak", "carriage\rreturn", "trailing\n"}) {
        SCOPED_TRACE(key);
        log_.Clear();
        prefs.SetInt(key, 2);
        ASSERT_EQ(log_.messages().size(), 1u);
        // The message is about a key that may hold a line end itself, so the key cannot go into it
        // raw.
        EXPECT_EQ(log_.messages()[0].text.find('\n'), std::string::npos) << "one message, one line";
        EXPECT_EQ(prefs.GetInt(key, -1), -1);
        // The file must stay the same byte for byte, with the key refused in memory as well.
        EXPECT_EQ(ReadFile(path()), before);
    }
    log_.Clear();
    FilePreferences reloaded(path());
    EXPECT_TRUE(log_.messages().empty());
    EXPECT_EQ(reloaded.GetInt("kept", -1), 1);
}

}  // namespace
