/*
 * Checks when the emotion mixer asks the animator for a new pose. The event itself poses nothing;
 * the mixer compares the store with its own copy in the next frame, so most tests raise events,
 * step, then count log lines.
 */
#include "face/FaceEmotionChanger.h"

#include <gtest/gtest.h>

#include <string>

#include "FaceFixture.h"
#include "support/LogCapture.h"
#include "support/Stage.h"

namespace {

using facetest::FaceFixture;
using facetest::FaceState;
using facetest::Flavour;

using testsupport::kFrame;

std::size_t Poses(const testsupport::LogCapture& log) {
    std::size_t n = 0;
    for (const auto& text : log.texts()) n += text == "Setting pose";
    return n;
}

// SetPose is counted by its development log line.
class FaceEmotionChangerTest : public ::testing::Test {
protected:
    // Declared before the face, so the development flavour is already set when the components wake
    // and lasts until they are gone.
    Flavour development{true};
    FaceFixture face;
    testsupport::LogCapture log;

    void SetUp() override {
        face.Step(kFrame);  // the mixer listens from just before its first frame
        FaceFixture::OnlyWeights({{FaceState::EMOTION_HAPPY, 0.5f}});
        facetest::CentralZeltoScript::OnInstructionsChange.Raise();
        face.Step(kFrame);
        // The pose made for the happy 0.5 baseline must not count in the tests.
        log.Clear();
    }
};

TEST_F(FaceEmotionChangerTest, OnlyAChangeAboveAThousandthPoses) {
    struct Case {
        float happy;
        std::size_t poses;
    };
    // The cases share one fixture and run in order: 0.5005 is 0.0005 off the baseline and makes no
    // pose, while 0.502 is at least 0.0015 off the values before it and makes one.
    for (Case c : {Case{0.5005f, 0}, Case{0.5f, 0}, Case{0.502f, 1}}) {
        log.Clear();
        face.Notify({{FaceState::EMOTION_HAPPY, c.happy}});
        face.Step(kFrame);
        EXPECT_EQ(Poses(log), c.poses) << c.happy;
    }
}

TEST_F(FaceEmotionChangerTest, ManyEventsAndChangesInOneFrameMakeOnePose) {
    face.Notify({{FaceState::EMOTION_HAPPY, 0.2f}});
    face.Notify({{FaceState::EMOTION_SAD, 0.3f}});
    face.Notify({});
    EXPECT_EQ(Poses(log), 0u);  // nothing happens inside the event
    face.Step(kFrame);
    EXPECT_EQ(Poses(log), 1u);
    EXPECT_NEAR(face.anim->clip_weight("pose_sad")->Target, 0.3f, 1e-6);  // read from the store at pose time
    face.Step(kFrame);
    EXPECT_EQ(Poses(log), 1u);
}

TEST_F(FaceEmotionChangerTest, RepeatedWeightsDoNotRestartAnAnimation) {
    face.Notify({{FaceState::EMOTION_HAPPY, 0}, {FaceState::EMOTION_LAUGH, 0.5f}});
    face.Step(kFrame);
    ASSERT_TRUE(face.anim->IS_PLAYING_ANIMATION);
    face.Step(kFrame, 30);
    const float left = face.anim->countdown.Value;
    face.Notify({{FaceState::EMOTION_LAUGH, 0.5f}});
    face.Step(kFrame);
    // A restart would put the countdown back to its full length; instead it has lost just one more
    // frame.
    EXPECT_NEAR(face.anim->countdown.Value, left - kFrame, 1e-5);
}

TEST_F(FaceEmotionChangerTest, ShowingTheScreenAgainAlwaysPoses) {
    face.script.SetActive(false);
    log.Clear();
    face.script.SetActive(true);
    // procAnim poses on its own enable, and the mixer's reset copy makes it pose once more.
    EXPECT_EQ(Poses(log), 2u);
    // A -1 left in the copy would mean that its row was not compared after the reset.
    for (float seen : face.changer->copiedState) EXPECT_NE(seen, -1.0f);
}

TEST_F(FaceEmotionChangerTest, AChangeSeenWhileTheAnimatorIsHiddenIsOnlyRecorded) {
    face.changer->procAnim = face.anim;
    face.script.SetActive(false);
    FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_SAD, 0.4f);
    log.Clear();
    // Called directly, because the hidden object is not stepped. The copy still takes the 0.4, in
    // the sad row.
    face.changer->CheckEmotion();
    EXPECT_EQ(Poses(log), 0u);
    EXPECT_EQ(face.changer->copiedState[3], 0.4f);
}

TEST(FaceEmotionChanger, FindsTheAnimatorByName) {
    FaceFixture face;
    face.changer->SetEnabled(false);
    // Cleared while the changer is disabled, so enabling is what finds the animator again.
    face.changer->procAnim = nullptr;
    face.changer->SetEnabled(true);
    EXPECT_EQ(face.changer->procAnim, face.anim);
}

TEST(FaceEmotionChanger, StopsListeningWhenDestroyed) {
    FaceFixture face;
    face.Step(kFrame);
    // Counted after a first frame, because the mixer starts listening just before it.
    const std::size_t before = facetest::CentralZeltoScript::OnInstructionsChange.SubscriberCount();
    face.scene.Destroy(*face.changer);
    face.Step(kFrame);
    EXPECT_EQ(facetest::CentralZeltoScript::OnInstructionsChange.SubscriberCount(), before - 1);
}

}  // namespace
