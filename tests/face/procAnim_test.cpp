/*
 * Checks how procAnim turns the emotion weights in the shared FaceState store into clip weights, a
 * countdown for animations, eye rotations and blinks. A test either writes the store and calls
 * SetPose itself, or sends a change through Notify and lets the mixer pose in the next frame. Step
 * then advances the engine's time, and the results are read from procAnim's fields and the rig's
 * rotations. Weights, goals and the build flavour live outside the fixture's script, so they are
 * set before the call that reads them. Where blink lengths or lid positions are measured,
 * automatic blinks are held off or their random draw is fixed.
 */
#include "face/procAnim.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "FaceFixture.h"
#include "engine/GuiLabels.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "support/LogCapture.h"
#include "support/Stage.h"

namespace {

using facetest::FaceFixture;
using facetest::FaceState;
using facetest::Flavour;
using facetest::SameRotation;
using engine::Quat;

using testsupport::kFrame;

// Rows are taken in table order while their sum stays within 1, and a row that no longer fits is
// refused whole, not trimmed. With 0.6 sad and 0.6 laugh the sum would be 1.2, so laugh gets 0 and
// the default fills the remaining 0.4. Two halves add up to exactly 1 and are both accepted.
TEST(procAnimSetPose, AcceptsRowsInTableOrderUpToFullWeight) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<std::uint8_t, float>> weights;
        // Targets by clip label; a clip that is not listed is not checked.
        std::map<std::string, float> targets;
        bool playing;
        // The label shows the accepted weights as they stand in the store, not the targets. With
        // default 0.3 and happy 0.5 it reads default(0.3), although the default's target is the
        // remainder 1 - 0.5 = 0.5 less nothing else than what the row expects.
        std::string label;
    };
    const Case cases[] = {
        {"a second full weight is turned down",
         {{FaceState::EMOTION_DEFAULT, 1}, {FaceState::EMOTION_HAPPY, 1}},
         {{"default", 1}, {"pose_happy", 0}},
         false,
         "default(1), "},
        {"the default takes the remainder",
         {{FaceState::EMOTION_HAPPY, 0.5f}},
         {{"default", 0.5f}, {"pose_happy", 0.5f}},
         false,
         "pose_happy(0.5), "},
        {"the remainder replaces the default's own weight",
         {{FaceState::EMOTION_DEFAULT, 0.3f}, {FaceState::EMOTION_HAPPY, 0.5f}},
         {{"default", 0.2f}, {"pose_happy", 0.5f}},
         false,
         "default(0.3), pose_happy(0.5), "},
        {"weights of 0.01 or less are dropped",
         {{FaceState::EMOTION_HAPPY, 0.01f}, {FaceState::EMOTION_SAD, 0.25f}},
         {{"default", 0.75f}, {"pose_happy", 0}, {"pose_sad", 0.25f}},
         false,
         "pose_sad(0.25), "},
        {"poses are served before animations",
         {{FaceState::EMOTION_SAD, 0.6f}, {FaceState::EMOTION_LAUGH, 0.6f}},
         {{"default", 0.4f}, {"pose_sad", 0.6f}, {"anim_laugh", 0}},
         false,
         "pose_sad(0.6), "},
        {"weights are limited to 0..1",
         {{FaceState::EMOTION_HAPPY, 1.7f}, {FaceState::EMOTION_SAD, -0.5f}},
         {{"default", 0}, {"pose_happy", 1}, {"pose_sad", 0}},
         false,
         "pose_happy(1), "},
        {"an accepted animation plays",
         {{FaceState::EMOTION_TIRED, 0.5f}, {FaceState::EMOTION_LAUGH, 0.5f}},
         {{"default", 0}, {"pose_tired", 0.5f}, {"anim_laugh", 0.5f}},
         true,
         "pose_tired(0.5), anim_laugh(0.5), "},
    };
    // The label text is only kept in development builds, so the flavour is set before the first
    // fixture is made.
    Flavour development(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceFixture face;
        FaceFixture::OnlyWeights(c.weights);
        face.anim->SetPose();
        for (const auto& [label, target] : c.targets) {
            // The target is set at once by SetPose, while the value eases towards it over later
            // frames; no step is needed here.
            EXPECT_NEAR(face.anim->clip_weight(label)->Target, target, 1e-6) << label;
            // Only clips that are asked for must be enabled. One with a target of 0 may still be
            // fading, so its state is left open.
            if (target > 0) {
                EXPECT_TRUE(face.State(label).enabled) << label;
            }
        }
        EXPECT_EQ(face.anim->IS_PLAYING_ANIMATION, c.playing);
        EXPECT_EQ(face.anim->countdown.enable, c.playing);
        // While an animation plays, its clip moves the eyes, so the weight of the procedural gaze
        // goes to 0; in plain poses it is 1.
        EXPECT_NEAR(face.anim->eyeTargetProceduralWeight.Target, c.playing ? 0.0f : 1.0f, 1e-6);
        EXPECT_EQ(face.anim->labelText, c.label);
    }
}

TEST(procAnimSetPose, ReleaseBuildsKeepNoLabel) {
    Flavour release(false);
    FaceFixture face;
    FaceFixture::OnlyWeights({{FaceState::EMOTION_HAPPY, 0.5f}});
    face.anim->SetPose();
    // Only the text is missing: the target below shows that the pose itself is applied as in
    // development.
    EXPECT_EQ(face.anim->labelText, "");
    EXPECT_NEAR(face.anim->clip_weight("pose_happy")->Target, 0.5f, 1e-6);
}

TEST(procAnimSetPose, ClipWeightsEaseAndFadedClipsAreDisabled) {
    FaceFixture face;
    // 40 frames, about 1.3 s, let the default reach its full weight, so the fade starts from a
    // known 1.
    face.Step(kFrame, 40);
    FaceFixture::OnlyWeights({{FaceState::EMOTION_HAPPY, 1}});
    face.anim->SetPose();
    face.Step(0.5f);
    // The easing is fast at first: half of the one second fade already covers three quarters of
    // the way. Both clips follow the same curve, so their weights still add up to 1.
    EXPECT_NEAR(face.State("pose_happy").weight, 0.75f, 1e-5);
    EXPECT_NEAR(face.State("default").weight, 0.25f, 1e-5);
    face.Step(0.5f);
    EXPECT_EQ(face.State("pose_happy").weight, 1.0f);
    EXPECT_FALSE(face.State("default").enabled);  // faded out under 0.01 with nothing asking for it
}

// A running animation whose weight merely changes keeps its place; one accepted after its time ran
// out starts over, even while the old clip is still fading.
TEST(procAnimSetPose, CountdownRestartsAndClipsRewindOnlyWhenTheAnimationEnded) {
    FaceFixture face;
    FaceFixture::OnlyWeights({{FaceState::EMOTION_LAUGH, 0.5f}});
    face.anim->SetPose();
    // Four steps of 0.25 s use up one second of the 4.5 s countdown, which leaves the 3.5 checked
    // below.
    face.Step(0.25f, 4);
    ASSERT_GT(face.State("anim_laugh").time, 0.5f);
    EXPECT_NEAR(face.anim->countdown.Value, 3.5f, 1e-5);

    FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_LAUGH, 0.6f);
    face.anim->SetPose();
    // The clip was already playing and its time had not run out, so it counts as repeated but not
    // finished. That pair of flags means a fresh countdown without a rewind.
    EXPECT_TRUE(face.anim->IS_REPEATING_ANIMATION);
    EXPECT_FALSE(face.anim->HAS_FINISHED_ANIMATION);
    EXPECT_EQ(face.anim->countdown.Value, 4.5f);
    EXPECT_GT(face.State("anim_laugh").time, 0.5f);  // not rewound

    face.Step(0.25f, 19);  // 4.5 s of countdown and the frame that reports its end
    ASSERT_FALSE(face.anim->IS_PLAYING_ANIMATION);
    // The clip has to be still audible in the mix here; a fully faded one would not show that the
    // rewind depends on the ended countdown and not on the fade.
    ASSERT_GT(face.anim->clip_weight("anim_laugh")->Value, 0.01f);  // still fading
    const float fadingTime = face.State("anim_laugh").time;
    ASSERT_GT(fadingTime, 0);

    // The end of the animation cleared this weight in the store, so it has to be written again to
    // ask for a new run.
    FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_LAUGH, 0.5f);
    face.anim->SetPose();
    EXPECT_TRUE(face.anim->IS_REPEATING_ANIMATION);
    EXPECT_TRUE(face.anim->HAS_FINISHED_ANIMATION);
    // This time the countdown had ended, so the clip goes back to its start.
    EXPECT_EQ(face.State("anim_laugh").time, 0.0f);
}

TEST(procAnimSetPose, AnyPoseChangeDuringAnAnimationRestartsItsCountdown) {
    FaceFixture face;
    FaceFixture::OnlyWeights({{FaceState::EMOTION_LAUGH, 0.5f}});
    face.anim->SetPose();
    face.Step(0.5f, 3);
    // 1.5 s have passed, so the countdown would stand at 3. Sad at 0.3 fits beside laugh at 0.5,
    // and accepting the new set puts the countdown back to 4.5 although the animation itself did
    // not change.
    FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_SAD, 0.3f);
    face.anim->SetPose();
    EXPECT_EQ(face.anim->countdown.Value, 4.5f);
    EXPECT_TRUE(face.anim->IS_PLAYING_ANIMATION);
}

// About 4.5 s plus one frame after an animation was accepted, the face is back in its poses: the
// animation weights in the store are cleared and the eyes are centred again.
TEST(procAnimSetPose, AnimationEndsAfterItsCountdownAndOneFrame) {
    for (float dt : {0.25f, kFrame}) {  // one lands on 4.5 s exactly, one does not
        SCOPED_TRACE(dt);
        FaceFixture face;
        face.Step(dt, 2);
        (*FaceState::FocusGoalLeft())[0] = 3;
        (*FaceState::FocusGoalRight())[1] = -2;
        // The default is served before the animations, so a full default weight would leave no
        // room for laugh; both are therefore changed together.
        face.Notify({{FaceState::EMOTION_DEFAULT, 0}, {FaceState::EMOTION_LAUGH, 1}});
        face.Step(dt);  // the mixer poses in this frame
        ASSERT_TRUE(face.anim->IS_PLAYING_ANIMATION);
        const double accepted = engine::Time::timeAsDouble();  // the mixer's SetPose ran in this frame

        double endedAt = -1;
        // The loop is bounded, so an animation that never ends fails the check below and does not
        // hang the test. At the shorter step 400 frames are about 13 s.
        for (int i = 0; i < 400 && endedAt < 0; ++i) {
            face.Step(dt);
            if (FaceState::EmotionPoses.Weight(FaceState::EMOTION_LAUGH) == 0) endedAt = engine::Time::timeAsDouble();
        }
        ASSERT_GT(endedAt, 0);
        // The end may be seen up to half a frame early, for rounding, and one and a half frames
        // late, for the frame that reports it. For steps of 0.25 s that is 4.375 to 4.875 s; the
        // expected 4.75 s lies inside.
        EXPECT_GE(endedAt - accepted, 4.5 - dt * 0.5);
        EXPECT_LE(endedAt - accepted, 4.5 + dt * 1.5);
        EXPECT_FALSE(face.anim->IS_PLAYING_ANIMATION);
        EXPECT_EQ((*FaceState::FocusGoalLeft())[0], 0.0f);
        EXPECT_EQ((*FaceState::FocusGoalLeft())[1], 0.0f);
        EXPECT_EQ((*FaceState::FocusGoalRight())[0], 0.0f);
        EXPECT_EQ((*FaceState::FocusGoalRight())[1], 0.0f);
        EXPECT_EQ((*FaceState::FocusGoalLeft())[2], 10.0f);  // the focus object's own depth
        EXPECT_NEAR(face.anim->clip_weight("default")->Target, 1.0f, 1e-6);
        // The mixer's copy was refreshed: the cleared weight is not taken for a new command.
        EXPECT_EQ(face.changer->copiedState[8], 0.0f);
        // One more frame gives the mixer a chance to react to the cleared weights; it must not
        // start the animation again.
        face.Step(dt);
        EXPECT_FALSE(face.anim->IS_PLAYING_ANIMATION);
    }
}

TEST(procAnimLateFrame, EyesFollowFocusInPosesAndShowTheClipInAnimations) {
    FaceFixture face;
    face.eyes->EYEDART_PERIOD = {100, 100};  // no darts
    face.Step(kFrame, 10);
    (*FaceState::FocusGoalLeft())[0] = 3;
    (*FaceState::FocusGoalLeft())[1] = 2;
    // The goals were written straight into the store without a packet, so the change has to be
    // announced by hand.
    facetest::CentralZeltoScript::OnInstructionsChange.Raise();
    face.Step(kFrame, 30);
    const Quat towardGoal = engine::Inverse(engine::LookRotation({3, 2, 10}));
    EXPECT_TRUE(SameRotation(face.leftEye.localRotation(), towardGoal, 0.05f));
    // Each eye has its own goal: only the left one was moved, so the right one keeps looking
    // straight ahead.
    EXPECT_TRUE(SameRotation(face.rightEye.localRotation(), Quat::identity(), 0.05f));

    face.Notify({{FaceState::EMOTION_DEFAULT, 0}, {FaceState::EMOTION_RAGE, 1}});
    face.Step(kFrame, 45);  // 1.5 s: the eye weight and the clip weights have eased over
    EXPECT_NEAR(face.anim->PROC_EYE_TARGET_WEIGHT, 0.0f, 1e-5);
    const std::size_t rageRow = 12;
    // The yaw in the fixture's clips depends on the row, so this angle shows that the eye follows
    // the rage clip and no longer the focus goal, which is still set.
    EXPECT_TRUE(SameRotation(face.leftEye.localRotation(), facetest::Ry(facetest::ClipYaw(rageRow)), 0.05f));
}

TEST(procAnimDevelopment, ShortcutsSetWeightsAndPose) {
    Flavour development(true);
    FaceFixture face;
    face.Step(kFrame);
    // The key is held for a single frame and then released, so the shortcut does not act on later
    // steps.
    engine::Input::SetKey(engine::KeyCode::T, true);
    face.Step(kFrame);
    engine::Input::SetKey(engine::KeyCode::T, false);
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_DEFAULT), 0.0f);
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_SAD), 0.6f);
    // The three weights, 0.2 + 0.2 + 0.6, fill the whole sum of 1, which only fits because the
    // shortcut also clears the default.
    EXPECT_EQ(face.anim->labelText, "pose_angry(0.2), pose_happy(0.2), pose_sad(0.6), ");
    // The label is drawn at the bottom centre of the screen, in the same frame.
    const auto labels = engine::GUI::FrameLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text(), face.anim->labelText);
    // The label starts 150 to the left of the middle. The halving is done in integers before the
    // conversion to float, and the expected value has to round the same way.
    const int left = engine::Screen::width() / 2 - 150;
    EXPECT_EQ(labels[0].x, static_cast<float>(left));
    EXPECT_EQ(labels[0].y, static_cast<float>(engine::Screen::height() - 30));
    EXPECT_EQ(labels[0].alignment, engine::ui::TextAnchor::UpperCenter);
}

TEST(procAnimDevelopment, ShortcutsAndDebugTestDoNothingInRelease) {
    Flavour release(false);
    FaceFixture face;
    engine::Input::SetKey(engine::KeyCode::S, true);
    face.Step(kFrame);
    engine::Input::SetKey(engine::KeyCode::S, false);
    // The store is the place to look, since a shortcut works by writing weights there.
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_LAUGH), 0.0f);
    // The routine may be started in a release build, but it must leave the store untouched.
    face.anim->StartRoutine(face.anim->DebugTest());
    face.Step(kFrame);
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_RAGE), 0.0f);
    EXPECT_TRUE(engine::GUI::FrameLabels().empty()) << "no development label in a release build";
}

TEST(procAnimDevelopment, DebugTestBlendsAngryIntoSleepInTwentySteps) {
    Flavour development(true);
    FaceFixture face;
    testsupport::LogCapture log;
    face.anim->StartRoutine(face.anim->DebugTest());
    // A routine runs up to its first wait as soon as it is started, so the first weight is there
    // before any step.
    EXPECT_EQ(FaceState::EmotionPoses.Weight(FaceState::EMOTION_RAGE), 1.0f);
    // The pose set at the start is dropped from the log, so only those of the blend are counted.
    log.Clear();
    // 80 steps of 0.1 s give the routine 8 s, room for the whole blend.
    face.Step(0.1f, 80);
    std::size_t poses = 0;
    // The comparison is a bool and adds 1 for each message that matches exactly.
    for (const auto& text : log.texts()) poses += text == "Setting pose";
    EXPECT_EQ(poses, 20u);
    // The weights are reached in many small float steps, so they are compared with a tolerance.
    EXPECT_NEAR(FaceState::EmotionPoses.Weight(FaceState::EMOTION_SLEEP), 1.0f, 1e-5);
    EXPECT_NEAR(FaceState::EmotionPoses.Weight(FaceState::EMOTION_ANGRY), 0.0f, 1e-5);
}

TEST(procAnimHelpers, TextAndBits) {
    // Twelve decimals show the float as it is really stored: -0.4226183f comes out as
    // -0.422618299723.
    EXPECT_EQ(Orbenix::Face::procAnim::quatAsString({-0.4226183f, 0, 0, 1}),
              "(-0.422618299723f, 0.000000000000f, 0.000000000000f, 1.000000000000f)");
    EXPECT_TRUE(Orbenix::Face::procAnim::IsBitActive(0b100, 2));
    // 34 modulo 32 is 2, the one bit that is set in 0b100.
    EXPECT_TRUE(Orbenix::Face::procAnim::IsBitActive(0b100, 34));  // position taken modulo 32
    EXPECT_FALSE(Orbenix::Face::procAnim::IsBitActive(0b100, 1));
    // -1 has all 32 bits set, so the sign bit at position 31 counts like the others.
    EXPECT_TRUE(Orbenix::Face::procAnim::IsBitActive(-1, 31));
    EXPECT_EQ(Orbenix::Face::procAnim::NumberOfActiveBits(-1), 32);
    EXPECT_EQ(Orbenix::Face::procAnim::NumberOfActiveBits(0b1011), 3);
}

}  // namespace

// Blinks: the automatic ones and those the dongle asks for.
namespace {

using engine::Quat;
using facetest::FaceFixture;
using facetest::FaceState;
using facetest::SameRotation;

// Blinks are timed finer than a frame, so their lengths show to a hundredth of a second.
constexpr float kBlinkStep = 0.01f;

// The closing converges long before its time is up, so its length shows where the lid starts
// to reopen.
struct BlinkTrace {
    // Stays -1 if the lid never closed or never left closed again, which then fails the comparison
    // with an expected time.
    float reopensAt = -1;  // the upper lid's progress leaves closed again
    // Stays -1 if the routine was still running when the limit ran out.
    float endedAt = -1;    // the routine lets go of the lid weight
};

// Steps until the right eye's blink routine ends; times are measured from now.
BlinkTrace TraceRightBlink(FaceFixture& face, float limit = 5) {
    BlinkTrace trace;
    bool closed = false;
    // Engine time keeps counting across steps, so the times are taken relative to this moment.
    // Whatever part of the blink ran before the call is not included.
    const float start = engine::Time::time();
    while (engine::Time::time() - start < limit) {
        face.Step(kBlinkStep);
        const float t = engine::Time::time() - start;
        const float fromClosed = engine::Angle(face.anim->r_lids_upper_blinkProg, face.anim->r_lids_upper_close_pos);
        if (!closed) {
            // Half a degree counts as closed, since the lid only approaches its closed rotation.
            // Reopening is looked for only after this was seen once; otherwise the open lid at the
            // start would count as reopening.
            closed = fromClosed < 0.5f;
        } else if (trace.reopensAt < 0 && fromClosed > 0.5f) {
            trace.reopensAt = t;
        }
        // Index 0 is the right eye's routine and index 1 the left eye's.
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
    // The draws sit on both sides of each limit: up to 64 there is no blink, 65 to 84 give a slow
    // one of 0.4 + 0.8 = 1.2 s, and 85 to 99 a quick one of 0.28 + 0.22 = 0.5 s.
    for (Case c : {Case{64, false, 0, 0}, Case{65, true, 0.4f, 0.8f}, Case{84, true, 0.4f, 0.8f},
                   Case{85, true, 0.28f, 0.22f}, Case{99, true, 0.28f, 0.22f}}) {
        SCOPED_TRACE(c.draw);
        FaceFixture face;
        face.NoAutoBlinks();
        face.Step(kBlinkStep, 5);
        // A time in the past makes the draw due now, and the seed below fixes what it yields.
        face.anim->nextRandomTime = -1;
        facetest::SeedSoNextDrawIs(0, 100, c.draw);
        face.anim->CheckAutoBlink();
        EXPECT_EQ(face.anim->currentBlinkRandomVal, c.draw);
        EXPECT_EQ(face.anim->IsRoutineRunning(face.anim->blinkRoutines[0]), c.blinks);
        EXPECT_EQ(face.anim->IsRoutineRunning(face.anim->blinkRoutines[1]), c.blinks);
        // Without a blink there is no routine to follow, so the timing checks do not apply.
        if (!c.blinks) continue;
        const BlinkTrace trace = TraceRightBlink(face);
        // Plus the frame the routine waits at its start and the first step of each phase, which
        // leaves the lid where it is.
        EXPECT_NEAR(trace.reopensAt, c.closing + 2 * kBlinkStep, 0.015f);
        // For the slow blink this is 0.4 + 0.8 + 0.02 = 1.22 s, for the quick one 0.52 s.
        EXPECT_NEAR(trace.endedAt, c.closing + c.opening + 2 * kBlinkStep, 0.02f);
        EXPECT_FALSE(face.anim->IsRoutineRunning(face.anim->blinkRoutines[1]));  // both eyes together
        // With the blink over, the weights head for 0 and the lids are handed back to the pose.
        EXPECT_EQ(face.anim->anim_procWeightRight.Target, 0.0f);
        EXPECT_EQ(face.anim->anim_procWeightLeft.Target, 0.0f);
    }
}

TEST(procAnimBlink, DrawsAreSkippedDuringAnimationsAndManualBlinks) {
    FaceFixture face;
    face.Step(kBlinkStep, 5);
    FaceFixture::OnlyWeights({{FaceState::EMOTION_TALK, 1}});
    face.anim->SetPose();
    face.anim->nextRandomTime = -1;
    // -7 lies outside the range of the draw, so finding it unchanged proves that nothing was
    // drawn.
    face.anim->currentBlinkRandomVal = -7;
    face.anim->CheckAutoBlink();
    EXPECT_EQ(face.anim->currentBlinkRandomVal, -7);
    EXPECT_NEAR(face.anim->nextRandomTime, engine::Time::time() + 1, 1e-5);  // the timer still moves on
}

TEST(procAnimBlink, AutomaticBlinkRestartsARunningOne) {
    FaceFixture face;
    face.NoAutoBlinks();
    face.Step(kBlinkStep, 5);
    face.anim->nextRandomTime = -1;
    // 90 gives a quick blink and 70, further down, a slow one, so the length measured at the end
    // tells which of them was running.
    facetest::SeedSoNextDrawIs(0, 100, 90);
    face.anim->CheckAutoBlink();
    // The handles are kept because the restart replaces them, and the old routines must be shown
    // to have stopped.
    const auto first = face.anim->blinkRoutines;
    // 0.15 s is still within the 0.28 s of closing, so the first blink is interrupted halfway
    // down.
    face.Step(kBlinkStep, 15);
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
    face.Step(kBlinkStep, 5);
    // The length covers the whole blink: half of it closes the lid and half opens it again.
    face.anim->ManualBlink(1, true);
    EXPECT_TRUE(face.anim->IS_MANUALLY_BLINKING_RIGHT);
    EXPECT_FALSE(face.anim->blinkRoutines[1]);  // the left eye is left alone
    // The next automatic draw is pushed back by the blink's length of 1 s and the shortest pause,
    // so it cannot run into the manual blink.
    EXPECT_NEAR(face.anim->nextRandomTime, engine::Time::time() + 1 + face.anim->minRandomTime, 1e-3);
    const auto running = face.anim->blinkRoutines[0];

    // 0.2 s of the blink pass here, which is why the expected times below are shortened by that
    // much.
    face.Step(kBlinkStep, 20);
    face.anim->ManualBlink(3, true);  // ignored: the running blink keeps its length
    EXPECT_EQ(face.anim->blinkRoutines[0], running);
    face.anim->ManualBlink(0.4f, false);  // the other eye starts at once
    EXPECT_TRUE(face.anim->IsRoutineRunning(face.anim->blinkRoutines[1]));
    EXPECT_TRUE(face.anim->IsRoutineRunning(running));

    const BlinkTrace trace = TraceRightBlink(face);
    EXPECT_NEAR(trace.reopensAt, 0.5f - 0.2f, 0.03f);  // 0.2 s of it had already passed
    EXPECT_NEAR(trace.endedAt, 1.0f - 0.2f, 0.03f);
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_RIGHT);
    // The left blink of 0.4 s began at the same moment as the trace, so it was over long before
    // the right one ended.
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_LEFT);
}

TEST(procAnimBlink, ManualBlinkShowsOnTheRigAndTheLidSettlesOnThePose) {
    FaceFixture face;
    face.NoAutoBlinks();
    face.Step(kBlinkStep, 5);
    face.anim->ManualBlink(1, true);
    // 0.51 s is the turning point of the 1 s blink, where the lid is as far closed as it gets.
    face.Step(kBlinkStep, 51);
    // Closed on the right, open on the left.
    EXPECT_TRUE(SameRotation(face.rightUpper.localRotation(), face.anim->r_lids_upper_close_pos, 2));
    EXPECT_TRUE(SameRotation(face.rightLower.localRotation(), face.anim->r_lids_lower_close_pos, 2));
    // The left lid is compared with its own closed rotation, and more than 45 degrees away from it
    // means it stayed open.
    EXPECT_GT(engine::Angle(face.leftUpper.localRotation(), face.anim->l_lids_upper_close_pos), 45);
    // In all 2.01 s have passed: the blink is over after about 1 s, and the rest lets the
    // procedural weight fade out, so that the pose alone sets the lid.
    face.Step(kBlinkStep, 150);
    EXPECT_LT(face.anim->PROC_ANIM_WEIGHT_RIGHT, 0.001f);
    EXPECT_TRUE(SameRotation(face.rightUpper.localRotation(), facetest::kUpperOpen, 0.05f));
}

TEST(procAnimBlink, ManualBlinkDuringAnAnimationIsDropped) {
    FaceFixture face;
    face.Step(kBlinkStep, 5);
    FaceFixture::OnlyWeights({{FaceState::EMOTION_SLEEP, 1}});
    face.anim->SetPose();
    // The drop has to be complete: no flag, no routine, and the time of the next automatic draw
    // stays as it was.
    const float nextDraw = face.anim->nextRandomTime;
    face.anim->ManualBlink(1, true);
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_RIGHT);
    EXPECT_FALSE(face.anim->blinkRoutines[0]);
    EXPECT_EQ(face.anim->nextRandomTime, nextDraw);
}

TEST(procAnimBlink, EnablingClearsTheManualFlags) {
    FaceFixture face;
    face.NoAutoBlinks();
    face.Step(kBlinkStep, 5);
    face.anim->ManualBlink(1, false);
    face.script.SetActive(false);  // the blink is cut off with the object
    face.script.SetActive(true);
    // A routine cut off this way never reaches the point where it clears its flag. Left set, the
    // flag would make the next manual blink of this eye be ignored as if one were still running.
    EXPECT_FALSE(face.anim->IS_MANUALLY_BLINKING_LEFT);
    face.anim->ManualBlink(1, false);
    EXPECT_TRUE(face.anim->IsRoutineRunning(face.anim->blinkRoutines[1]));
}

}  // namespace
