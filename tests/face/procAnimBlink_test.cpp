#include <gtest/gtest.h>

#include "FaceFixture.h"
#include "engine/Time.h"
#include "face/procAnim.h"

namespace {

using engine::Quat;
using facetest::FaceFixture;
using facetest::FaceState;
using facetest::SameRotation;

constexpr float kFrame = 0.01f;

// The closing converges long before its time is up, so its length shows where the lid starts
// to reopen.
struct BlinkTrace {
    float reopensAt = -1;  // the upper lid's progress leaves closed again
    float endedAt = -1;    // the routine lets go of the lid weight
};

// Steps until the right eye's blink routine ends; times are measured from now.
BlinkTrace TraceRightBlink(FaceFixture& face, float limit = 5) {
    BlinkTrace trace;
    bool closed = false;
    const float start = engine::Time::time();
    while (engine::Time::time() - start < limit) {
        face.Step(kFrame);
        const float t = engine::Time::time() - start;
        const float fromClosed = engine::Angle(face.anim->r_lids_upper_blinkProg, face.anim->r_lids_upper_close_pos);
        if (!closed) {
            closed = fromClosed < 0.5f;
        } else if (trace.reopensAt < 0 && fromClosed > 0.5f) {
            trace.reopensAt = t;
        }
        if (!face.anim->IsRoutineRunning(face.anim->blinkRoutines[0])) {
            trace.endedAt = t;
            break;
        }
    }
    return trace;
}

TEST(procAnimBlink, AutomaticDrawPicksNoneSlowOrQuick) {
    struct Case {
        int draw;
        bool blinks;
        float closing, opening;
    };
    for (Case c : {Case{64, false, 0, 0}, Case{65, true, 0.4f, 0.8f}, Case{84, true, 0.4f, 0.8f},
                   Case{85, true, 0.28f, 0.22f}, Case{99, true, 0.28f, 0.22f}}) {
        SCOPED_TRACE(c.draw);
        FaceFixture face;
        face.NoAutoBlinks();
        face.Step(kFrame, 5);
        face.anim->nextRandomTime = -1;
        facetest::SeedSoNextDrawIs(0, 100, c.draw);
        face.anim->CheckAutoBlink();
        EXPECT_EQ(face.anim->currentBlinkRandomVal, c.draw);
        EXPECT_EQ(face.anim->IsRoutineRunning(face.anim->blinkRoutines[0]), c.blinks);
        EXPECT_EQ(face.anim->IsRoutineRunning(face.anim->blinkRoutines[1]), c.blinks);
        if (!c.blinks) continue;
        const BlinkTrace trace = TraceRightBlink(face);
        // Plus the frame the routine waits at its start and the first step of each phase, which
        // leaves the lid where it is.
        EXPECT_NEAR(trace.reopensAt, c.closing + 2 * kFrame, 0.015f);
        EXPECT_NEAR(trace.endedAt, c.closing + c.opening + 2 * kFrame, 0.02f);
        EXPECT_FALSE(face.anim->IsRoutineRunning(face.anim->blinkRoutines[1]));  // both eyes together
        EXPECT_EQ(face.anim->anim_procWeightRight.Target, 0.0f);
        EXPECT_EQ(face.anim->anim_procWeightLeft.Target, 0.0f);
    }
}

TEST(procAnimBlink, DrawsAreSkippedDuringAnimationsAndManualBlinks) {
    FaceFixture face;
    face.Step(kFrame, 5);
    FaceFixture::OnlyWeights({{FaceState::EMOTION_TALK, 1}});
    face.anim->SetPose();
    face.anim->nextRandomTime = -1;
    face.anim->currentBlinkRandomVal = -7;
    face.anim->CheckAutoBlink();
    EXPECT_EQ(face.anim->currentBlinkRandomVal, -7);
    EXPECT_NEAR(face.anim->nextRandomTime, engine::Time::time() + 1, 1e-5);  // the timer still moves on
}

TEST(procAnimBlink, AutomaticBlinkRestartsARunningOne) {
    FaceFixture face;
    face.NoAutoBlinks();
    face.Step(kFrame, 5);
    face.anim->nextRandomTime = -1;
    facetest::SeedSoNextDrawIs(0, 100, 90);
    face.anim->CheckAutoBlink();
    const auto first = face.anim->blinkRoutines;
    face.Step(kFrame, 15);
    face.anim->nextRandomTime = -1;
    facetest::SeedSoNextDrawIs(0, 100, 70);
    face.anim->CheckAutoBlink();
    EXPECT_FALSE(face.anim->IsRoutineRunning(first[0]));
    EXPECT_FALSE(face.anim->IsRoutineRunning(first[1]));
    // The new blink closes from where the old one left the lid, then runs its full slow course.
    const BlinkTrace trace = TraceRightBlink(face);
    EXPECT_NEAR(trace.endedAt, 1.2f, 0.03f);
}

TEST(procAnimBlink, ManualBlinkOfOneEyeIsNeitherCutShortNorStretched) {
    FaceFixture face;
    face.NoAutoBlinks();
    face.Step(kFrame, 5);
    face.anim->ManualBlink(1, true);
    EXPECT_TRUE(face.anim->IS_MANUALLY_BLINKING_RIGHT);
    EXPECT_FALSE(face.anim->blinkRoutines[1]);  // the left eye is left alone
    EXPECT_NEAR(face.anim->nextRandomTime, engine::Time::time() + 1 + face.anim->minRandomTime, 1e-3);
    const auto running = face.anim->blinkRoutines[0];

    face.Step(kFrame, 20);
    face.anim->ManualBlink(3, true);  // ignored: the running blink keeps its length
    EXPECT_EQ(face.anim->blinkRoutines[0], running);
    face.anim->ManualBlink(0.4f, false);  // the other eye starts at once
    EXPECT_TRUE(face.anim->IsRoutineRunning(face.anim->blinkRoutines[1]));
    EXPECT_TRUE(face.anim->IsRoutineRunning(running));

    const BlinkTrace trace = TraceRightBlink(face);
    EXPECT_NEAR(trace.reopensAt, 0.5f - 0.2f, 0.03f);  // 0.2 s of it had already passed
    EXPECT_NEAR(trace.endedAt, 1.0f - 0.2f, 0.03f);
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_RIGHT);
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_LEFT);
}

TEST(procAnimBlink, ManualBlinkShowsOnTheRigAndTheLidSettlesOnThePose) {
    FaceFixture face;
    face.NoAutoBlinks();
    face.Step(kFrame, 5);
    face.anim->ManualBlink(1, true);
    face.Step(kFrame, 51);
    // Closed on the right, open on the left.
    EXPECT_TRUE(SameRotation(face.rightUpper.localRotation(), face.anim->r_lids_upper_close_pos, 2));
    EXPECT_TRUE(SameRotation(face.rightLower.localRotation(), face.anim->r_lids_lower_close_pos, 2));
    EXPECT_GT(engine::Angle(face.leftUpper.localRotation(), face.anim->l_lids_upper_close_pos), 45);
    face.Step(kFrame, 150);
    EXPECT_LT(face.anim->PROC_ANIM_WEIGHT_RIGHT, 0.001f);
    EXPECT_TRUE(SameRotation(face.rightUpper.localRotation(), facetest::kUpperOpen, 0.05f));
}

TEST(procAnimBlink, ManualBlinkDuringAnAnimationIsDropped) {
    FaceFixture face;
    face.Step(kFrame, 5);
    FaceFixture::OnlyWeights({{FaceState::EMOTION_SLEEP, 1}});
    face.anim->SetPose();
    const float nextDraw = face.anim->nextRandomTime;
    face.anim->ManualBlink(1, true);
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_RIGHT);
    EXPECT_FALSE(face.anim->blinkRoutines[0]);
    EXPECT_EQ(face.anim->nextRandomTime, nextDraw);
}

TEST(procAnimBlink, EnablingClearsTheManualFlags) {
    FaceFixture face;
    face.NoAutoBlinks();
    face.Step(kFrame, 5);
    face.anim->ManualBlink(1, false);
    face.script.SetActive(false);  // the blink is cut off with the object
    face.script.SetActive(true);
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_LEFT);
    face.anim->ManualBlink(1, false);
    EXPECT_TRUE(face.anim->IsRoutineRunning(face.anim->blinkRoutines[1]));
}

}  // namespace
