/*
 * Tests the value animators behind the face: a float one, an eased rotation one and an eye
 * rotation one. All of them follow the same cycle: SetTarget makes the current value the new
 * origin and sets progress back to zero, a scene step supplies the frame time, and Eval moves
 * progress by Speed times that time and blends from origin to target. Float and eased rotations
 * blend with a sigmoid-based factor, the eyes with plain progress. The scene has to be stepped
 * before Eval, since the frame time comes from it.
 */
#include "face/AnimatorGeneric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Math.h"
#include "engine/Scene.h"
#include "face/FAnim.h"
#include "face/QAnim.h"
#include "face/QAnim_eyes.h"

namespace {

using engine::Quat;
using Orbenix::Face::AnimatorGeneric;
using Orbenix::Face::FAnim;
using Orbenix::Face::QAnim;
using Orbenix::Face::QAnim_eyes;

// Progress 0 to 1 is mapped to -6 to 6. With s as the sigmoid, the sum s + s(1 - s) equals 1 - (1
// - s)², so at the middle, where s = 0.5, the factor is already 0.75. It never quite reaches 0 or
// 1 at the ends.
float EaseAt(float xval) {
    const float u = xval * 12 - 6;
    return AnimatorGeneric<float>::Sigmoid(u) + AnimatorGeneric<float>::SigDerivative(u);
}

TEST(AnimatorEasing, FactorRisesFastAndEndsEarly) {
    struct Row {
        float xval, k;
    };
    for (Row r : {Row{0, 0.004939f}, Row{0.25f, 0.092603f}, Row{0.5f, 0.75f}, Row{0.75f, 0.997751f},
                  Row{1, 0.999994f}}) {
        EXPECT_NEAR(EaseAt(r.xval), r.k, 1e-6) << "xval " << r.xval;
    }
}

TEST(FAnim, EasesThroughTheFactorAndSnapsToOne) {
    engine::Scene scene;
    // With three arguments the order is origin, target, speed; with two it is origin, speed.
    FAnim a(0, 1, 1);
    a.SetTarget(1);
    // Quarter-second frames put xval on 0.25, 0.5, 0.75 and 1; the last two factors sit below
    // and above the snap.
    for (float expected : {0.092603f, 0.75f, 0.997751f, 1.0f}) {
        scene.Step(0.25f);
        EXPECT_NEAR(a.EvalAndReturn(), expected, 1e-6);
    }
    EXPECT_EQ(a.Value, 1.0f);
}

TEST(FAnim, ShowsExactlyOneFromAboutXval0785) {
    // At speed 1 this takes about 785 frames of 1 ms, at speed 2 about half as many. Multiplying
    // by the speed turns both into the same progress. If the value never gets to 1, reachedAt
    // stays at -1 and the check fails.
    for (float speed : {1.0f, 2.0f}) {
        engine::Scene scene;
        FAnim a(0, speed);
        a.SetTarget(1);
        float reachedAt = -1;
        for (int frame = 1; frame <= 2000 && reachedAt < 0; ++frame) {
            scene.Step(0.001f);
            if (a.EvalAndReturn() == 1.0f) reachedAt = static_cast<float>(frame) * 0.001f;
        }
        EXPECT_NEAR(reachedAt * speed, 0.785f, 0.003f) << "speed " << speed;
    }
}

TEST(FAnim, EasingDownEndsJustAboveZeroAndStays) {
    engine::Scene scene;
    // Speed 100 over 0.1 s is far more than a full easing, so one frame brings the value to
    // exactly 1 before the way down is tested.
    FAnim a(0, 100);
    a.SetTarget(1);
    scene.Step(0.1f);
    a.Eval();
    ASSERT_EQ(a.Value, 1.0f);
    a.Speed = 1;
    a.SetTarget(0);
    for (int i = 0; i < 40; ++i) {
        scene.Step(0.05f);
        a.Eval();
    }
    // The final factor is about 0.9999939, so easing from 1 to 0 leaves 1 - 0.9999939 = 0.0000061.
    // The snap works only near 1, so this remainder stays.
    EXPECT_NEAR(a.Value, 0.0000061f, 0.0000002f);
    const float rest = a.Value;
    scene.Step(0.05f);
    EXPECT_EQ(a.EvalAndReturn(), rest);
}

TEST(FAnim, ClampsBelowZeroAndSnapsNearOne) {
    struct Row {
        float target, shown;
    };
    // After a full second the factor is 0.999994. A target of 0.9995 gives about 0.99949 and snaps
    // to 1, while 0.998 stays below the snap, and a negative result is shown as 0.
    for (Row r : {Row{-0.5f, 0}, Row{0.9995f, 1}, Row{0.998f, 0.998f}}) {
        engine::Scene scene;
        FAnim a(0, 1);
        a.SetTarget(r.target);
        scene.Step(1.0f);
        EXPECT_NEAR(a.EvalAndReturn(), r.shown, 1e-5) << "target " << r.target;
    }
}

TEST(FAnim, ValueStartsAtZeroWhateverTheOrigin) {
    engine::Scene scene;
    FAnim a(1, 1);
    EXPECT_EQ(a.Value, 0.0f);
    EXPECT_EQ(a.Origin, 1.0f);
    a.SetTarget(0.5f);
    EXPECT_EQ(a.Origin, 0.0f);  // the easing starts from the shown value, not the constructor's origin
    scene.Step(0.5f);
    EXPECT_NEAR(a.EvalAndReturn(), 0.5f * 0.75f, 1e-6);
}

TEST(FAnim, RetargetMidwayRestartsFromTheCurrentValue) {
    engine::Scene scene;
    FAnim a(0, 1);
    a.SetTarget(1);
    scene.Step(0.5f);
    a.Eval();
    ASSERT_NEAR(a.Value, 0.75f, 1e-6);
    // Origin and target are now both 0.75, so the value must not move however far the progress
    // runs.
    a.SetTarget(0.75f);
    EXPECT_EQ(a.xval, 0.0f);
    for (int i = 0; i < 3; ++i) {
        scene.Step(0.2f);
        EXPECT_NEAR(a.EvalAndReturn(), 0.75f, 1e-6);
    }
}

TEST(FAnim, ResetClearsProgressAndValueOnly) {
    engine::Scene scene;
    FAnim a(0.2f, 0.8f, 1);
    scene.Step(0.5f);
    a.Eval();
    a.Reset();
    EXPECT_EQ(a.xval, 0.0f);
    EXPECT_EQ(a.Value, 0.0f);
    EXPECT_EQ(a.Origin, 0.2f);
    EXPECT_EQ(a.Target, 0.8f);
}

TEST(FAnim, OneLongFrameCompletesTheEasing) {
    engine::Scene scene;
    FAnim a(0, 2);
    a.SetTarget(0.6f);
    scene.Step(0.5f);  // Speed x dt = 1
    EXPECT_FLOAT_EQ(a.EvalAndReturn(), 0.6f * 0.999994f);
    EXPECT_EQ(a.xval, 1.0f);
}

// Compares component by component, so q and -q count as different even though they describe the
// same rotation.
void ExpectQuatNear(Quat a, Quat b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

// Blending from a zero quaternion gives the target scaled by the factor, and normalizing removes
// the scale. Any factor above zero thus lands on the target's direction at once, even after 1 ms.
// The target's length is about 0.949, which shows that the result is normalized.
TEST(RotationAnimators, FreshOnesHoldTheZeroQuaternionAndArriveInOneFrame) {
    engine::Scene scene;
    const Quat target{0, 0.3f, 0, 0.9f};  // not unit length on purpose
    QAnim eased(Quat::identity(), 1);
    QAnim_eyes eyes(Quat::identity(), 20);
    EXPECT_EQ(eased.Value, (Quat{0, 0, 0, 0}));
    EXPECT_EQ(eyes.Value, (Quat{0, 0, 0, 0}));
    eased.SetTarget(target);
    eyes.SetTarget(target);
    scene.Step(0.001f);
    ExpectQuatNear(eased.EvalAndReturn(), engine::Normalize(target));
    ExpectQuatNear(eyes.EvalAndReturn(), engine::Normalize(target));
}

TEST(RotationAnimators, QAnimEasesLikeFAnim) {
    engine::Scene scene;
    const Quat from = Quat::identity();
    const Quat to = engine::AngleAxis(60, engine::Vec3::up());
    QAnim a(from, 100);
    // This first pass moves the value from the zero quaternion to identity. Without it the second
    // turn would jump straight to its goal instead of easing.
    a.SetTarget(from);
    scene.Step(0.1f);
    a.Eval();
    a.Speed = 1;
    a.SetTarget(to);
    scene.Step(0.5f);
    ExpectQuatNear(a.EvalAndReturn(), engine::Nlerp(from, to, 0.75f));
}

TEST(RotationAnimators, EyeDirectionClosesAFixedShareOfTheTurnEachFrame) {
    engine::Scene scene;
    const Quat goal = engine::AngleAxis(10, engine::Vec3::right());
    QAnim_eyes eye(Quat::identity(), 20);
    eye.SetTarget(Quat::identity());
    scene.Step(0.01f);
    eye.Eval();
    float previous = engine::Angle(eye.Value, goal);
    // Each SetTarget restarts progress at 0, and one frame adds 20 × 0.01 = 0.2. A fifth of the
    // remaining angle is closed each time, so 10 degrees become 8, then 6.4, then 5.12, without
    // ever quite arriving.
    for (int i = 0; i < 5; ++i) {
        scene.Step(0.01f);
        eye.SetTarget(goal);  // the owner's pattern: retarget, then evaluate, every frame
        eye.Eval();
        EXPECT_NEAR(eye.xval, 0.2f, 1e-6);
        const float left = engine::Angle(eye.Value, goal);
        EXPECT_NEAR(left / previous, 0.8f, 0.01f);
        previous = left;
    }
}

}  // namespace
