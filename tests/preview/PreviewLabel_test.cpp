#include "preview/PreviewLabel.h"

#include <gtest/gtest.h>

#include "preview/PreviewStage.h"

namespace {

using previewtest::PreviewStage;

TEST(PreviewLabel, ShownInPreviewModeAndHiddenOnceADongleConnects) {
    PreviewStage stage;
    stage.goToPreview->requiredClicks = 1;
    stage.goToPreview->OnClick();
    ASSERT_TRUE(stage.onFaceScreen());
    EXPECT_TRUE(stage.labelShown());

    stage.link.SetConnected(true);
    EXPECT_FALSE(stage.labelShown());

    // Back to the main screen and into the face again: the screen's activation hides it.
    stage.face.SetActive(false);
    stage.face.SetActive(true);
    EXPECT_FALSE(stage.labelShown());
}

TEST(PreviewLabel, TakesTheTextOnItsOwnObject) {
    PreviewStage stage;
    EXPECT_EQ(stage.label->previewText, stage.labelText);
}

}  // namespace
