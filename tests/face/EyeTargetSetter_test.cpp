/*
 * Checks how focus goals in the face store steer the two focus objects and the eye directions, and
 * how random darts and manual blinks are handled. After a goal is written and the event raised,
 * one frame takes the target and the next moves the object, so several tests step twice.
 * FaceFixture supplies the wired scene, with x limited to -6 to 6, y to -9 to 10, and a speed of
 * 10.
 */
#include "face/EyeTargetSetter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FaceFixture.h"
#include "engine/Input.h"
#include "support/Stage.h"

namespace {

using engine::Quat;
using engine::Vec3;
using facetest::FaceFixture;
using facetest::FaceState;
using facetest::Flavour;

using testsupport::kFrame;

// Leaves the depth entry alone. The arrays are changed in place, and the event is what tells the
// component to look at them.
void Goals(float lx, float ly, float rx, float ry) {
    auto left = FaceState::FocusGoalLeft();
    auto right = FaceState::FocusGoalRight();
    (*left)[0] = lx;
    (*left)[1] = ly;
    (*right)[0] = rx;
    (*right)[1] = ry;
    facetest::CentralZeltoScript::OnInstructionsChange.Raise();
}

TEST(EyeTargetSetter, GoalsAreClampedAndFocusObjectsMoveThere) {
    struct Case {
        float gx, gy;
        Vec3 at;
    };
    for (Case c : {Case{8, -12, {6, -9, 10}}, Case{-2.5f, 3, {-2.5f, 3, 10}}, Case{-7, 11, {-6, 10, 10}}}) {
        FaceFixture face;
        face.Step(kFrame, 4);  // past 1 / speed: a move completes in one frame
        Goals(c.gx, c.gy, 0, 0);
        (*FaceState::FocusGoalLeft())[2] = 99;  // depth is never taken from the goal
        face.Step(kFrame, 2);
        EXPECT_EQ(face.focusLeft.localPosition(), c.at) << c.gx << ", " << c.gy;
        EXPECT_EQ(face.focusRight.localPosition(), (Vec3{0, 0, 10}));
        EXPECT_FALSE(face.eyes->shouldMoveLeft);
        EXPECT_TRUE(facetest::SameRotation(face.eyes->eye_direction_left, engine::Inverse(engine::LookRotation(c.at)),
                                           0.001f));
    }
}

TEST(EyeTargetSetter, EarlyMovesTakeTheShareGivenByTimeSinceStart) {
    FaceFixture face;
    // With speed 1 the share equals the time since start, not the frame time: 4 x 0.5 = 2, then 2
    // + 0.75 x 2 = 3.5. A share taken from the 0.25 s frame would give 1 at the first move.
    face.eyes->speed = 1;
    Goals(4, 0, 0, 0);
    face.Step(0.25f);  // dirty work follows the move, so this frame only takes the target
    face.Step(0.25f);  // k = 0.5 s x 1
    EXPECT_NEAR(face.focusLeft.localPosition().x, 2.0f, 1e-5);
    face.Step(0.25f);  // k = 0.75: three quarters of what is left
    EXPECT_NEAR(face.focusLeft.localPosition().x, 3.5f, 1e-5);
}

TEST(EyeTargetSetter, OnlyAGoalAwayFromTheObjectSetsItMoving) {
    FaceFixture face;
    face.Step(kFrame, 4);
    Goals(2, 1, 0, 0);
    face.Step(kFrame, 2);
    ASSERT_FALSE(face.eyes->shouldMoveLeft);
    Goals(2, 1, 0, 0);
    face.Step(kFrame);
    EXPECT_FALSE(face.eyes->shouldMoveLeft);
    Goals(2, 1.5f, 0, 0);
    // One step, not two: the flag goes up when the goal is taken, and a second frame would finish
    // the move and clear it.
    face.Step(kFrame);
    EXPECT_TRUE(face.eyes->shouldMoveLeft);
}

TEST(EyeTargetSetter, DartDrawsKeepOrSetTheOffset) {
    struct Case {
        int draw;
        bool darts;
        float xMax, yMax;
    };
    const Quat previous{0.01f, -0.01f, 0, 1};
    // Draws 1 to 59 keep the offset, 60 to 98 give a small dart and 99 a wide, flat one; the cases
    // sit on both sides of each limit.
    for (Case c : {Case{59, false, 0, 0}, Case{1, false, 0, 0}, Case{60, true, 0.03f, 0.03f},
                   Case{98, true, 0.03f, 0.03f}, Case{99, true, 0.08f, 0.02f}}) {
        SCOPED_TRACE(c.draw);
        FaceFixture face;
        face.Step(kFrame);
        face.eyes->eye_darts = previous;
        // A time in the past makes the check due now. The generator is seeded directly before the
        // call, since a draw in between would shift the sequence.
        face.eyes->nextDartRandomTime = -1;
        const std::uint32_t seed = facetest::SeedSoNextDrawIs(1, 100, c.draw);
        face.eyes->CheckRandomDarts();
        EXPECT_NEAR(face.eyes->nextDartRandomTime, engine::Time::time() + 1, 1e-5);
        if (!c.darts) {
            EXPECT_EQ(face.eyes->eye_darts, previous);
            continue;
        }
        engine::Random::InitState(seed);
        // Repeats the component's draws in its order: the decision first, thrown away here, then
        // x, then y.
        engine::Random::Range(1, 100);
        const float x = engine::Random::Range(-c.xMax, c.xMax);
        const float y = engine::Random::Range(-c.yMax, c.yMax);
        EXPECT_EQ(face.eyes->eye_darts, (Quat{x, y, 0, 1}));
        EXPECT_EQ(face.eyeTargetNode.rotation(), face.eyes->eye_darts);
        EXPECT_EQ(face.eyes->EyeTargetLeft(), face.eyes->eye_darts * face.eyes->eye_direction_left);
    }
}

TEST(EyeTargetSetter, ManualBlinksAboveAHundredthAreForwardedAndUsedUp) {
    FaceFixture face;
    face.NoAutoBlinks();
    face.Step(kFrame);
    FaceState::SetManualBlinkLeft(0.005f);
    FaceState::SetManualBlinkRight(0.5f);
    facetest::CentralZeltoScript::OnInstructionsChange.Raise();
    face.Step(kFrame);
    // Above 0.01 a command is passed on and set back to 0, so it fires once; 0.005 stays in the
    // store.
    EXPECT_EQ(FaceState::ManualBlinkLeft(), 0.005f);
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_LEFT);
    EXPECT_EQ(FaceState::ManualBlinkRight(), 0.0f);
    EXPECT_TRUE(face.anim->IS_MANUALLY_BLINKING_RIGHT);
    // The command's value is the blink's length: 0.5 s is 15 frames, and the blink ends within
    // three more.
    face.Step(kFrame, 15);  // 0.25 s closing, 0.25 s opening
    EXPECT_TRUE(face.anim->IS_MANUALLY_BLINKING_RIGHT);
    face.Step(kFrame, 3);
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_RIGHT);
}

TEST(EyeTargetSetter, ACommandIsUsedUpEvenWhenTheAnimatorDropsIt) {
    FaceFixture face;
    face.Step(kFrame);
    face.Notify({{FaceState::EMOTION_DEFAULT, 0}, {FaceState::EMOTION_RAGE, 1}});
    // The rage weight has to reach the animator before the blink command arrives. The command is
    // then cleared although no blink starts, so it cannot fire later.
    face.Step(kFrame);
    FaceState::SetManualBlinkLeft(1.2f);
    facetest::CentralZeltoScript::OnInstructionsChange.Raise();
    face.Step(kFrame);
    EXPECT_EQ(FaceState::ManualBlinkLeft(), 0.0f);
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_LEFT);
}

TEST(EyeTargetSetter, ResetTargetCentresTheGoalsAtTheObjectsDepth) {
    FaceFixture face;
    face.Step(kFrame, 4);
    Goals(3, -4, -1, 2);
    face.Step(kFrame, 2);
    face.eyes->ResetTarget();
    EXPECT_EQ(*FaceState::FocusGoalLeft(), (FaceState::FocusGoal{0, 0, 10}));
    EXPECT_EQ(*FaceState::FocusGoalRight(), (FaceState::FocusGoal{0, 0, 10}));
    // ResetTarget sets the move going itself, without the event, so one step brings the objects
    // home instead of two.
    EXPECT_TRUE(face.eyes->shouldMoveLeft);
    face.Step(kFrame);
    EXPECT_EQ(face.focusLeft.localPosition(), (Vec3{0, 0, 10}));
    EXPECT_EQ(face.focusRight.localPosition(), (Vec3{0, 0, 10}));
}

TEST(EyeTargetSetter, EnablingCentresTheFocusObjectsAndKeepsTheDart) {
    FaceFixture face;
    face.Step(kFrame, 4);
    Goals(3, -4, -1, 2);
    face.Step(kFrame, 2);
    face.eyes->eye_darts = Quat{0.02f, 0, 0, 1};
    face.eyes->SetEnabled(false);
    face.eyes->SetEnabled(true);
    // Read without a step, so the centring happens on enable. The next dart check is due at once,
    // but the old offset holds until then.
    EXPECT_EQ(face.focusLeft.localPosition(), (Vec3{0, 0, 10}));
    EXPECT_EQ(face.focusRight.localPosition(), (Vec3{0, 0, 10}));
    EXPECT_EQ(face.eyes->eye_darts, (Quat{0.02f, 0, 0, 1}));
    EXPECT_EQ(face.eyes->nextDartRandomTime, engine::Time::time());
}

TEST(EyeTargetSetter, HoldingBBlinksTheLeftEyeAgainAndAgain) {
    Flavour development(true);
    FaceFixture face;
    face.NoAutoBlinks();
    face.Step(kFrame);
    engine::Input::SetKey(engine::KeyCode::B, true);
    int starts = 0, idleFrames = 0, longestIdle = 0;
    bool was = false;
    for (int i = 0; i < 120; ++i) {  // 4 s of blinks that last 1 s and a few frames
        face.Step(kFrame);
        const bool now = face.anim->IS_MANUALLY_BLINKING_LEFT;
        if (now && !was) ++starts;
        idleFrames = now ? 0 : idleFrames + 1;
        longestIdle = std::max(longestIdle, idleFrames);
        was = now;
    }
    engine::Input::SetKey(engine::KeyCode::B, false);
    // A round takes a little over 30 frames, so the fourth blink starts within the 120 frames and
    // a fifth does not.
    EXPECT_EQ(starts, 4);
    EXPECT_EQ(longestIdle, 1);  // a new blink starts the frame after one ends
    EXPECT_EQ(FaceState::ManualBlinkLeft(), 0.0f);
}

TEST(EyeTargetSetter, KeyAScattersBothGoalsInDevelopmentOnly) {
    for (bool development : {false, true}) {
        Flavour flavour(development);
        FaceFixture face;
        face.Step(kFrame);
        engine::Input::SetKey(engine::KeyCode::A, true);
        face.Step(kFrame);
        engine::Input::SetKey(engine::KeyCode::A, false);
        const auto left = *FaceState::FocusGoalLeft();
        const auto right = *FaceState::FocusGoalRight();
        if (!development) {
            // Outside development the key does nothing, and the goals keep their starting zeros.
            EXPECT_EQ(left, (FaceState::FocusGoal{0, 0, 0}));
            continue;
        }
        EXPECT_NE(left, right);
        for (const auto& g : {left, right}) {
            EXPECT_TRUE(g[0] >= -6 && g[0] <= 6 && g[1] >= -9 && g[1] <= 10);
        }
    }
}

}  // namespace
