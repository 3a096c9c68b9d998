/*
 * Tests LookAtConstraint, which turns an eye toward a target that a touch moves and blinks the two
 * lids on a double tap. LookRig supplies the objects and a 1000 x 2000 screen; tests set a touch,
 * step the scene and read the transforms, or call blink directly with a frame number. Touches and
 * screen size are global, so the rig resets them in its destructor.
 */
#include "face/LookAtConstraint.h"

#include <gtest/gtest.h>

#include "FaceFixture.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "support/LogCapture.h"
#include "support/Stage.h"

namespace {

using engine::Quat;
using engine::Touch;
using engine::TouchPhase;
using engine::Vec3;
using facetest::Flavour;
using facetest::Rx;
using Orbenix::Face::LookAtConstraint;

using testsupport::kFrame;

struct LookRig {
    LookRig() {
        engine::Screen::SetSize(1000, 2000);
        target.SetPosition({0, 0, 10});
        // The lids start 30 and 20 degrees away from the identity turn, so that the open and
        // closed poses can be told apart.
        upper.SetRotation(Rx(-30));
        lower.SetRotation(Rx(20));
        look = &eye.AddComponent<LookAtConstraint>();
        look->target = &target;
        look->lids = &lidGroup;
        look->upperLid = &upper;
        look->lowerLid = &lower;
        engine::Random::InitState(7);
    }
    ~LookRig() {
        engine::Input::ClearTouches();
        engine::Screen::SetSize(1080, 2340);
    }
    void TouchAt(float x, float y, TouchPhase phase, int taps = 1) {
        Touch t;
        t.position = {x, y};
        t.phase = phase;
        t.tapCount = taps;
        engine::Input::SetTouches(&t, 1);
    }

    engine::Scene scene;
    engine::GameObject& eye = scene.CreateObject("eye");
    engine::GameObject& target = scene.CreateObject("target");
    engine::GameObject& lidGroup = scene.CreateObject("lids");
    engine::GameObject& upper = scene.CreateObject("upper");
    engine::GameObject& lower = scene.CreateObject("lower");
    LookAtConstraint* look = nullptr;
};

TEST(LookAtConstraint, TheTargetSpansTheScreensEdges) {
    struct Case {
        float x, y;
        Vec3 target;
    };
    // The two corners fix a linear map: x = 5 - 9 * touch / 1000, which is mirrored, and y = -3.4
    // + 6.4 * touch / 2000. The middle of the screen then gives 5 - 4.5 = 0.5 and -3.4 + 3.2 =
    // -0.2.
    for (Case c : {Case{0, 0, {5, -3.4f, 10}}, Case{1000, 2000, {-4, 3, 10}}, Case{500, 1000, {0.5f, -0.2f, 10}}}) {
        LookRig rig;
        rig.scene.Step(kFrame);
        rig.TouchAt(c.x, c.y, TouchPhase::Moved);
        rig.scene.Step(kFrame);
        const Vec3 at = rig.target.position();
        EXPECT_NEAR(at.x, c.target.x, 1e-5);
        EXPECT_NEAR(at.y, c.target.y, 1e-5);
        EXPECT_EQ(at.z, 10);
        // The eye looks at the target and the lid group at a point pulled toward the rest point.
        const Vec3 f = rig.eye.forward();
        const Vec3 toTarget = engine::Normalize(at - rig.eye.position());
        EXPECT_NEAR(engine::Dot(f, toTarget), 1, 1e-5);
        EXPECT_NEAR(rig.look->softLook.x, c.target.x / 6, 1e-5);
        EXPECT_NEAR(rig.look->softLook.y, c.target.y * 0.5f, 1e-5);
    }
}

TEST(LookAtConstraint, OnlyTheBeginningOfASecondTapStartsABlink) {
    LookRig rig;
    rig.scene.Step(kFrame);
    // A double tap in its moving phase leaves the frame counter at 0, the idle value.
    rig.TouchAt(300, 300, TouchPhase::Moved, 2);
    rig.scene.Step(kFrame);
    EXPECT_EQ(rig.look->clip_frame_glob, 0);
    const Vec3 before = rig.target.position();
    rig.TouchAt(700, 700, TouchPhase::Began, 2);
    rig.scene.Step(kFrame);
    EXPECT_EQ(rig.look->clip_frame_glob, 1);
    EXPECT_EQ(rig.target.position(), before);  // a beginning touch does not move the target
}

// blink takes the current frame and returns the next one: 0 stays 0, frame 1 stores the open
// rotations and closes the lids, the frames after it count up, and 30 restores the stored
// rotations and returns 0.
TEST(LookAtConstraint, ABlinkRunsThirtyFrames) {
    LookRig rig;
    LookAtConstraint& l = *rig.look;
    const Quat upperOpen = rig.upper.rotation();
    EXPECT_EQ(l.blink(0), 0);
    EXPECT_EQ(l.blink(1), 2);
    EXPECT_EQ(rig.upper.rotation(), (Quat{0, 0, 0, upperOpen.w}));  // closed: the identity turn, own w
    EXPECT_EQ(l.lids_upper_init_pos, upperOpen);
    EXPECT_EQ(l.blink(7), 8);
    rig.scene.Step(5.0f);  // time since start x speed = 0.5
    EXPECT_EQ(l.blink(20), 21);
    // Half of the 30 degree opening turn is done, so 15 degrees remain.
    EXPECT_NEAR(engine::Angle(rig.upper.rotation(), upperOpen), 15, 0.05f);
    EXPECT_EQ(l.blink(30), 0);
    EXPECT_EQ(rig.upper.rotation(), upperOpen);
    EXPECT_EQ(rig.lower.rotation(), rig.look->lids_lower_init_pos);
}

TEST(LookAtConstraint, ARestartReturnsToTheLidsItFound) {
    LookRig rig;
    rig.look->blink(1);
    const Quat closed = rig.upper.rotation();
    // Frame 1 stores whatever rotation the lids have at that moment. Here they are already closed,
    // so the closed rotation is stored, and frame 30 returns to it.
    rig.look->blink(1);
    EXPECT_EQ(rig.look->lids_upper_init_pos, closed);
    rig.look->blink(30);
    EXPECT_EQ(rig.upper.rotation(), closed);
}

TEST(LookAtConstraint, DevelopmentBuildsLogEveryFrame) {
    for (bool development : {false, true}) {
        Flavour flavour(development);
        LookRig rig;
        rig.scene.Step(kFrame);
        // The capture begins after the first step, so the messages counted come from a single
        // frame.
        testsupport::LogCapture log;
        rig.scene.Step(kFrame);
        if (!development) {
            EXPECT_EQ(log.texts().size(), 0u);
            continue;
        }
        ASSERT_EQ(log.texts().size(), 2u);
        EXPECT_EQ(log.texts()[0], "Clip_frame: 0");
        EXPECT_EQ(log.texts()[1], "0.033333335");
    }
}

TEST(LookAtConstraint, AScreenWithoutSizeLeavesTheTargetAlone) {
    LookRig rig;
    rig.scene.Step(kFrame);
    // A zero size leaves nothing to divide the touch position by; the target keeps the place
    // LookRig gave it.
    engine::Screen::SetSize(0, 0);
    rig.TouchAt(10, 10, TouchPhase::Moved);
    rig.scene.Step(kFrame);
    EXPECT_EQ(rig.target.position(), (Vec3{0, 0, 10}));
}

}  // namespace
