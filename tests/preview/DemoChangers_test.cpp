/*
 * Taps the emotion and eye colour changers of a preview stage and checks what they leave in
 * FaceState. A test builds a PreviewStage, enters preview mode through its goToPreview button,
 * then calls OnClick and compares the emotion weights or iris colour. Taps count only in preview
 * mode with no dongle connected. The stage's instructionChanges shows whether a tap was acted on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "preview/EmotionsDemoChanger.h"
#include "preview/EyeColourDemoChanger.h"
#include "preview/PreviewStage.h"

namespace {

using previewtest::FaceState;
using previewtest::PreviewStage;

// The keys with weight 1, in table order.
std::vector<std::uint8_t> FullWeights() {
    std::vector<std::uint8_t> keys;
    for (const auto& [key, weight] : FaceState::EmotionPoses) {
        // Weights are expected to be all or nothing; anything between fails the test but lets the
        // scan go on. The key is printed as an int because a uint8_t would come out as a
        // character.
        if (weight == 1) keys.push_back(key);
        else EXPECT_EQ(weight, 0) << int(key);
    }
    return keys;
}

void EnterPreview(PreviewStage& stage) {
    // Lowered to one so that the single OnClick below is enough to switch screens.
    stage.goToPreview->requiredClicks = 1;
    stage.goToPreview->OnClick();
    ASSERT_TRUE(stage.onFaceScreen());
}

TEST(EmotionsDemoChanger, StepsThroughTheTableFromItsSecondEmotionAndWraps) {
    PreviewStage stage;
    EnterPreview(stage);
    const auto& keys = stage.emotions->emotionKeys;
    std::vector<std::uint8_t> table;
    for (const auto& [key, weight] : FaceState::EmotionPoses) table.push_back(key);
    ASSERT_EQ(keys, table);

    const int n = static_cast<int>(keys.size());
    // The first tap shows entry 1, as entry 0 counts as already shown. Tap n wraps to entry 0, and
    // two more taps show that stepping goes on after the wrap.
    for (int tap = 1; tap <= n + 2; ++tap) {
        stage.emotions->OnClick();
        EXPECT_EQ(FullWeights(), std::vector<std::uint8_t>{keys[static_cast<std::size_t>(tap % n)]}) << "tap " << tap;
        EXPECT_EQ(stage.instructionChanges, tap);
    }
}

TEST(EyeColourDemoChanger, StepsThroughItsColoursFromTheSecondAndWraps) {
    PreviewStage stage;
    stage.colours->eyeColours = {{1, 0, 0, 1}, {0.5f, 1, 0.25f, 1}, {0, 0, 1, 0.5f}};
    EnterPreview(stage);
    const auto eyeballBefore = *FaceState::EyeballColour();
    // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127 and 0.25 gives 63. The first
    // colour of the list comes third, after the wrap.
    const FaceState::Colour expected[] = {{127, 255, 63, 255}, {0, 0, 255, 127}, {255, 0, 0, 255}, {127, 255, 63, 255}};
    int tap = 0;
    for (const auto& colour : expected) {
        stage.colours->OnClick();
        ++tap;
        EXPECT_EQ(*FaceState::IrisColour(), colour) << "tap " << tap;
        EXPECT_EQ(stage.instructionChanges, tap);
    }
    EXPECT_EQ(*FaceState::EyeballColour(), eyeballBefore);
}

TEST(DemoChangers, TapsAreInertBeforePreviewModeAndOnceADongleConnects) {
    PreviewStage stage;
    stage.colours->eyeColours = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    const auto irisBefore = *FaceState::IrisColour();
    const auto weightsBefore = FullWeights();
    auto tapBoth = [&] {
        stage.emotions->OnClick();
        stage.colours->OnClick();
    };
    tapBoth();  // no connection change reported yet
    EXPECT_EQ(FullWeights(), weightsBefore);
    EXPECT_EQ(*FaceState::IrisColour(), irisBefore);

    EnterPreview(stage);
    tapBoth();
    EXPECT_EQ(FullWeights().size(), 1u);
    EXPECT_EQ(stage.instructionChanges, 2);

    stage.link.SetConnected(true);
    // Taken after the dongle connects, so that only the taps can account for a difference.
    const auto weights = FullWeights();
    const auto iris = *FaceState::IrisColour();
    tapBoth();
    EXPECT_EQ(FullWeights(), weights);
    EXPECT_EQ(*FaceState::IrisColour(), iris);
    EXPECT_EQ(stage.instructionChanges, 2);
}

TEST(DemoChangers, ComingBackToTheFaceStartsTheListsAgain) {
    PreviewStage stage;
    stage.colours->eyeColours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    EnterPreview(stage);
    stage.emotions->OnClick();
    stage.emotions->OnClick();
    stage.colours->OnClick();
    // Leaving the face screen must forget the position. If it were kept, the next colour tap would
    // give blue, entry 2, instead of green.
    Orbenix::Controllers::SceneSwitcher::Instance().SwitchScene(0);
    EnterPreview(stage);
    stage.emotions->OnClick();
    stage.colours->OnClick();
    EXPECT_EQ(FullWeights(), std::vector<std::uint8_t>{stage.emotions->emotionKeys[1]});
    EXPECT_EQ(*FaceState::IrisColour(), (FaceState::Colour{0, 255, 0, 255}));
}

// One list was never filled and the other is emptied after entering preview mode; neither tap may
// count as a change.
TEST(DemoChangers, EmptyListsDoNothing) {
    PreviewStage stage;
    EnterPreview(stage);
    stage.colours->OnClick();
    stage.emotions->emotionKeys.clear();
    stage.emotions->OnClick();
    EXPECT_EQ(stage.instructionChanges, 0);
}

}  // namespace
