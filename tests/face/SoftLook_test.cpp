/*
 * Tests SoftLook, which moves both eyes and their lids: an emotion picks the open pose of the
 * lids, a blink closes them and reopens into that pose, and random routines add darts and gaze
 * changes. SoftLookRig wires the component with the random parts all but silenced, so a test sees
 * the movement it asks for. Tests call the emotion methods directly or step the scene in 0.01 s
 * frames.
 */
#include "face/SoftLook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FaceFixture.h"
#include "engine/Scene.h"
#include "support/LogCapture.h"

namespace {

using engine::Quat;
using facetest::Flavour;
using facetest::Rx;
using facetest::SameRotation;
using Orbenix::Face::SoftLook;

constexpr float kFrame = 0.01f;

struct SoftLookRig {
    SoftLookRig() {
        // The root stays inactive while the component is added and wired, so that it first becomes
        // active with its nodes and frequencies in place.
        root.SetActive(false);
        look = &rightEye.AddComponent<SoftLook>();
        look->r_upperLid = &rightEye.CreateChild("upper");
        look->r_lowerLid = &rightEye.CreateChild("lower");
        // The lid aims hang from the root rather than from the eyes, so they do not inherit an
        // eye's turn.
        look->r_lidAim = &root.CreateChild("rightAim");
        look->l_eyeball = &root.CreateChild("leftEye");
        look->l_upperLid = &look->l_eyeball->CreateChild("upper");
        look->l_lowerLid = &look->l_eyeball->CreateChild("lower");
        look->l_lidAim = &root.CreateChild("leftAim");
        // Quiet: no random blinks, darts or gaze changes unless a test asks.
        look->AUTOBLINK_FREQ = look->EYEDART_FREQ = look->LOOKDIR_FREQ = 1 << 30;
        root.SetActive(true);
    }
    engine::Scene scene;
    engine::GameObject& root = scene.CreateObject("face");
    engine::GameObject& rightEye = root.CreateChild("rightEye");
    SoftLook* look = nullptr;
};

TEST(SoftLook, AutoEmotionCyclesThroughTheFivePoses) {
    Flavour development(true);
    SoftLookRig rig;
    testsupport::LogCapture log;
    SoftLook& s = *rig.look;
    const std::vector<Quat> lowerRight = {s.r_lids_lower_open_default, s.r_lids_lower_happy, s.r_lids_lower_sad,
                                          s.r_lids_lower_angry, s.r_lids_lower_tired};
    std::vector<int> posesShown;
    for (int i = 0; i < 12; ++i) {
        s.auto_emotion();
        for (std::size_t p = 0; p < lowerRight.size(); ++p) {
            // A pose counts as shown when the right lower and the left upper lid both match it,
            // which covers both eyes and both kinds of lid.
            if (s.r_lids_lower_open_pos == lowerRight[p] && s.l_lids_upper_open_pos == (std::vector<Quat>{
                    s.l_lids_upper_open_default, s.l_lids_upper_happy, s.l_lids_upper_sad, s.l_lids_upper_angry,
                    s.l_lids_upper_tired}[p])) {
                posesShown.push_back(static_cast<int>(p));
                break;
            }
        }
    }
    EXPECT_EQ(posesShown, (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}));
    std::vector<std::string> names;
    for (const auto& t : log.texts()) {
        if (t.rfind("Face ID: ", 0) != 0) names.push_back(t);
    }
    // Idle is named once, then "Default face" takes its place: after Tired the id is 5, which has
    // no pose of its own, so the default branch shows the idle pose and sets the id to 0 before it
    // is raised to 1. The ids handled are thus 0 to 5, 1 to 5, then 1, which leaves 2 at the end.
    EXPECT_EQ(names, (std::vector<std::string>{"Face 0 - Idle", "Face 1 - Happy", "Face 2 - Sad", "Face 3 - Angry",
                                               "Face 4 - Tired", "Default face", "Face 1 - Happy", "Face 2 - Sad",
                                               "Face 3 - Angry", "Face 4 - Tired", "Default face", "Face 1 - Happy"}));
    EXPECT_TRUE(log.Contains("Face ID: 5"));
    EXPECT_EQ(s.face_id, 2);
}

TEST(SoftLook, AnUnknownIdShowsIdleAndStartsTheCycleOver) {
    SoftLookRig rig;
    rig.look->face_id = 3;
    rig.look->set_emotion(7);
    EXPECT_EQ(rig.look->face_id, 0);
    EXPECT_EQ(rig.look->r_lids_upper_open_pos, rig.look->r_lids_upper_open_default);
    EXPECT_EQ(rig.look->l_lids_lower_open_pos, rig.look->l_lids_lower_open_default);
}

TEST(SoftLook, ABlinkClosesAndOpensIntoTheChosenPose) {
    SoftLookRig rig;
    SoftLook& s = *rig.look;
    rig.scene.Step(kFrame);
    s.set_emotion(2);  // sad, with a fresh blink
    float closest = 180;
    for (int i = 0; i < 20; ++i) {  // 0.04 s and 0.01 s of partial steps, then fully closed
        rig.scene.Step(kFrame);
        closest = std::min(closest, engine::Angle(s.r_upperLid->localRotation(), s.lids_upper_close_pos));
    }
    EXPECT_LT(closest, 0.01f);
    // Another 100 frames, or 1 s, give the lids time to open.
    for (int i = 0; i < 100; ++i) rig.scene.Step(kFrame);
    EXPECT_TRUE(SameRotation(s.r_upperLid->localRotation(), s.r_lids_upper_sad, 0.01f));
    EXPECT_TRUE(SameRotation(s.r_lowerLid->localRotation(), s.r_lids_lower_sad, 0.01f));
    EXPECT_TRUE(SameRotation(s.l_upperLid->localRotation(), s.l_lids_upper_sad, 0.01f));
    EXPECT_TRUE(SameRotation(s.l_lowerLid->localRotation(), s.l_lids_lower_sad, 0.01f));
}

TEST(SoftLook, LidAimsCloseAQuarterOfTheirTurnEachFrame) {
    SoftLookRig rig;
    rig.look->r_lidAim->SetRotation(Rx(40));
    rig.look->l_lidAim->SetRotation(Rx(-20));
    rig.scene.Step(kFrame);
    // One step leaves three quarters of the turn: 40 degrees become 30, and 20 become 15. Both are
    // measured from the identity, which is the target while the gaze is quiet.
    EXPECT_NEAR(engine::Angle(rig.look->r_lidAim->rotation(), Quat::identity()), 30, 0.01f);
    EXPECT_NEAR(engine::Angle(rig.look->l_lidAim->rotation(), Quat::identity()), 15, 0.01f);
    EXPECT_EQ(rig.look->eye_target, Quat::identity());
    EXPECT_EQ(rig.look->soft_target, Quat::identity());
}

TEST(SoftLook, EyeballsCarryOppositeFixedTurns) {
    SoftLookRig rig;
    rig.scene.Step(kFrame);
    const Quat right = rig.rightEye.rotation();
    const Quat left = rig.look->l_eyeball->rotation();
    EXPECT_LT(right.y, 0);
    EXPECT_GT(left.y, 0);
    EXPECT_FLOAT_EQ(right.y, -left.y);
}

TEST(SoftLook, DartsAndGazeChangesComeFromTheirRoutines) {
    SoftLookRig rig;
    rig.look->SetEnabled(false);
    rig.look->EYEDART_FREQ = rig.look->LOOKDIR_FREQ = 2;  // every draw of 1 acts: about half of them
    // Switching the component off and on around this change restarts the routines, so that they
    // run with a frequency of 2 instead of the silencing one.
    rig.look->SetEnabled(true);
    for (int i = 0; i < 50; ++i) rig.scene.Step(kFrame);
    const Quat darts = rig.look->eye_darts;
    const Quat gaze = rig.look->eye_direction;
    EXPECT_NE(darts, Quat::identity());
    EXPECT_NE(gaze, Quat::identity());
    // The random offsets sit directly in x and y while w stays 1, so these quaternions are not
    // exactly of unit length. Darts stay within 0.01, gaze changes within ten times that.
    EXPECT_TRUE(std::abs(darts.x) <= 0.01f && std::abs(darts.y) <= 0.01f && darts.z == 0 && darts.w == 1);
    EXPECT_TRUE(std::abs(gaze.x) <= 0.1f && std::abs(gaze.y) <= 0.1f && gaze.z == 0 && gaze.w == 1);
}

TEST(SoftLook, ReEnablingDoesNotDoubleTheRoutines) {
    SoftLookRig rig;
    rig.scene.Step(kFrame);
    const std::size_t running = rig.scene.routineCount();
    // Had these four routines survived the switch-off, enabling the component again would have
    // brought the count to eight.
    EXPECT_EQ(running, 4u);
    rig.look->SetEnabled(false);
    rig.look->SetEnabled(true);
    EXPECT_EQ(rig.scene.routineCount(), running);
}

}  // namespace
