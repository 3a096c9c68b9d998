#include "app/Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;

// A full disk shows only when the buffered bytes go out; a file that cannot be made at all, at once.
TEST(WriteTextFile, EveryFailureIsAnsweredWithTheReasonAndThePath) {
    struct Case {
        const char* path;
        const char* reason;  // nullptr: written
    };
    const fs::path dir = fs::temp_directory_path() / ("zelto-run-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string good = (dir / "steps.txt").string();
    const std::string missing = (dir / "no-such-folder" / "steps.txt").string();
    const Case cases[] = {
        {"/dev/full", "No space left on device"},
        {missing.c_str(), "No such file or directory"},
        {good.c_str(), nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool ok = WriteTextFile(c.path, "main frame_000003.png the main screen\n", error);
        EXPECT_EQ(ok, c.reason == nullptr) << c.path;
        if (c.reason) {
            EXPECT_EQ(error, std::string("cannot write ") + c.path + ": " + c.reason);
        }
    }
    std::ifstream in(good);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "main frame_000003.png the main screen\n");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace app
