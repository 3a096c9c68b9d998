#include "app/Run.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/Input.h"

namespace app {
namespace {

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
