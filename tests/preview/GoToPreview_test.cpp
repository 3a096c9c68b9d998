/*
 * Drives the hidden tap control on a full preview stage and checks what a user would see: the
 * banner text after each tap, and the switch to the face screen on the last one. Each case builds
 * a fresh stage, so no count carries over from one case to the next. The first tap stays silent
 * unless it is also the last.
 */
#include "preview/GoToPreview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/PreviewStage.h"

namespace {

using previewtest::PreviewStage;

TEST(GoToPreview, CountsTapsDownToPreviewMode) {
    struct Case {
        int requiredClicks;
        std::vector<std::string> bannerAfterEachTap;  // "" : nothing shown yet
    };
    const Case cases[] = {
        {1, {"Preview mode started."}},
        {3, {"", "You are 1 steps from entering preview mode.", "Preview mode started."}},
        {5,
         {"", "You are 3 steps from entering preview mode.", "You are 2 steps from entering preview mode.",
          "You are 1 steps from entering preview mode.", "Preview mode started."}},
    };
    for (const auto& c : cases) {
        PreviewStage stage;
        std::vector<bool> connectedChanges;
        // Declared after the vector its callback writes to, so it is destroyed before that vector.
        auto watch = previewtest::CentralZeltoScript::OnConnectedChange.Connect(
            [&](bool connected) { connectedChanges.push_back(connected); });
        stage.goToPreview->requiredClicks = c.requiredClicks;
        for (std::size_t tap = 0; tap < c.bannerAfterEachTap.size(); ++tap) {
            EXPECT_FALSE(stage.onFaceScreen()) << c.requiredClicks << " taps needed, before tap " << tap + 1;
            stage.goToPreview->OnClick();
            EXPECT_EQ(stage.bannerText(), c.bannerAfterEachTap[tap]) << c.requiredClicks << " taps needed, tap " << tap + 1;
        }
        EXPECT_TRUE(stage.onFaceScreen()) << c.requiredClicks;
        // Entering preview mode reports a single connection change, and its value is false.
        EXPECT_EQ(connectedChanges, std::vector<bool>{false}) << c.requiredClicks;
        EXPECT_EQ(stage.goToPreview->currentClicks, 0);
    }
}

TEST(GoToPreview, CountIsKeptAcrossTimeAndStartsAgainWithTheScreen) {
    PreviewStage stage;
    stage.goToPreview->OnClick();
    stage.goToPreview->OnClick();
    // Twenty seconds stay below the screen saver's thirty, which would leave this screen without a
    // tap.
    stage.Seconds(20);
    stage.goToPreview->OnClick();
    EXPECT_EQ(stage.bannerText(), "You are 2 steps from entering preview mode.");

    stage.main.SetActive(false);
    stage.main.SetActive(true);
    stage.goToPreview->OnClick();
    stage.goToPreview->OnClick();
    // Two taps of five leave three. Had the three earlier taps still counted, the second tap here
    // would have been the fifth and started preview mode.
    EXPECT_EQ(stage.bannerText(), "You are 3 steps from entering preview mode.");
}

TEST(GoToPreview, FindsTheLinkByItself) {
    PreviewStage stage;
    EXPECT_EQ(stage.goToPreview->centralZeltoScript, &stage.link);
}

}  // namespace
