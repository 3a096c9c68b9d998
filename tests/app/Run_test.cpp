#include "app/Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Input.h"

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

TEST(RunScreenSize, TheFrameAndTheScreenFollowAndTheLayoutIsToldOnceASize) {
    app::Run run;
    run.frame.emplace(320, 180);
    engine::Screen::SetSize(320, 180);
    std::vector<std::pair<int, int>> told;
    run.onScreenSize = [&](int w, int h) { told.emplace_back(w, h); };

    EXPECT_TRUE(run.SetScreenSize(180, 320));  // turned
    EXPECT_EQ(run.frame->width(), 180);
    EXPECT_EQ(run.frame->height(), 320);
    EXPECT_EQ(engine::Screen::width(), 180);
    EXPECT_EQ(engine::Screen::height(), 320);
    EXPECT_TRUE(run.SetScreenSize(180, 320));  // the same again: nothing to lay out
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{180, 320}}));

    // A size no frame can have leaves everything as it was.
    EXPECT_FALSE(run.SetScreenSize(render::Frame::kMaxSide + 1, 100));
    EXPECT_EQ(run.frame->width(), 180);
    EXPECT_EQ(run.frame->height(), 320);
    EXPECT_EQ(engine::Screen::width(), 180);
    EXPECT_EQ(told.size(), 1u);

    app::Run unhooked;  // nobody lays out: the sizes still follow
    unhooked.frame.emplace(320, 180);
    EXPECT_TRUE(unhooked.SetScreenSize(640, 360));
    EXPECT_EQ(engine::Screen::width(), 640);
}

}  // namespace
}  // namespace app
