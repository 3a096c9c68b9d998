/*
 * Checks the vector, quaternion and scalar functions, largely through tables of cases worked by
 * hand. The helpers return an AssertionResult, so a failure prints the values involved; QuatNear
 * compares signs as well, while SameRotation treats q and -q as equal. The conventions fixed by
 * the early tests (+x right, +y up, +z forward, angles in degrees, right operand applied first)
 * supply the expected values of the later ones, so changing one of them breaks tests in several
 * sections.
 */
#include "engine/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {

using engine::Quat;
using engine::Vec3;

// Kept local rather than as engine::PrintTo overloads, which another test file could also
// define and collide with at link time.
std::string Str(Vec3 v) {
    std::ostringstream os;
    // Nine significant digits tell any two different 32-bit floats apart, so a near miss does not
    // print as two equal values.
    os.precision(9);
    os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return os.str();
}

std::string Str(Quat q) {
    std::ostringstream os;
    os.precision(9);
    os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
    return os.str();
}

// An absolute tolerance for each component, not a relative one. Near 1 it is about 84 float steps,
// so it suits values of about unit size.
constexpr float kTol = 1e-5f;
// Sine and cosine of 45 degrees, the half angle of a quarter turn; about 0.70711.
const float kHalfSqrt2 = std::sqrt(0.5f);

::testing::AssertionResult VecNear(Vec3 actual, Vec3 expected, float tol = kTol) {
    // A comparison with NaN is false, so a NaN component ends in the failure below. With <=, a
    // tolerance of 0 still accepts exact equality.
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << Str(actual) << " is not within " << tol << " of " << Str(expected);
}

::testing::AssertionResult QuatNear(Quat actual, Quat expected, float tol = kTol) {
    // The sign counts here: q against -q fails although both turn vectors the same way.
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol && std::fabs(actual.w - expected.w) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << Str(actual) << " is not within " << tol << " of " << Str(expected);
}

// q and -q are the same rotation; use this wherever the sign is not part of the contract.
::testing::AssertionResult SameRotation(Quat actual, Quat expected, float tol = kTol) {
    // A negative dot product means the two lie on opposite sides, so one is negated before
    // comparing. {0, 0, 0, -1} against identity has dot -1 and matches after the flip.
    if (engine::Dot(actual, expected) < 0.0f) {
        actual = {-actual.x, -actual.y, -actual.z, -actual.w};
    }
    return QuatNear(actual, expected, tol);
}

::testing::AssertionResult IsUnit(Quat q, float tol = kTol) {
    const float len = std::sqrt(engine::Dot(q, q));
    if (std::fabs(len - 1.0f) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << Str(q) << " has length " << len;
}

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(Vec3Math, CrossIsRightHanded) {
    struct Case {
        Vec3 a, b, expected;
    };
    // Swapping the operands flips the sign, and parallel vectors give zero. The numeric row is
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    const Case cases[] = {
        {Vec3::right(), Vec3::up(), Vec3::forward()}, {Vec3::up(), Vec3::forward(), Vec3::right()},
        {Vec3::forward(), Vec3::right(), Vec3::up()}, {Vec3::up(), Vec3::right(), -Vec3::forward()},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},          {{2, 0, 0}, {4, 0, 0}, Vec3::zero()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.a) + " x " + Str(c.b));
        EXPECT_TRUE(VecNear(engine::Cross(c.a, c.b), c.expected));
    }
}

TEST(Vec3Math, DotLengthAndScale) {
    // 4 - 10 + 18 = 12; the length below is the root of 4 + 9 + 36 = 49.
    EXPECT_FLOAT_EQ(engine::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_FLOAT_EQ(engine::Length({2, -3, 6}), 7.0f);
    // Component by component; these products are exact in float, hence the zero tolerance.
    EXPECT_TRUE(VecNear(engine::Scale({1, 2, 3}, {4, -5, 0.5f}), {4, -10, 1.5f}, 0));
}

TEST(Vec3Math, NormalizeGivesUnitLengthAndKeepsZero) {
    EXPECT_TRUE(VecNear(engine::Normalize({0, -3, 4}), {0, -0.6f, 0.8f}));
    // A short vector is still a direction: a cut-off for "zero" as high as 0.001 would fail here.
    EXPECT_TRUE(VecNear(engine::Normalize({1e-3f, 0, 0}), Vec3::right()));
    // Dividing by the zero length would give NaN, so zero has to come back unchanged.
    EXPECT_TRUE(VecNear(engine::Normalize(Vec3::zero()), Vec3::zero(), 0));
}

// ---------------------------------------------------------------------------------------------
// Product, rotation of vectors, inverse

TEST(QuatProduct, BasisUnitsFollowHamiltonRules) {
    // The real part is stored last, so i is {1, 0, 0, 0} and the real unit is {0, 0, 0, 1}.
    const Quat i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0}, one{0, 0, 0, 1};
    const Quat minusOne{0, 0, 0, -1};
    struct Case {
        const char* name;
        Quat a, b, expected;
    };
    const Case cases[] = {
        {"ij=k", i, j, k},
        {"jk=i", j, k, i},
        {"ki=j", k, i, j},
        {"ji=-k", j, i, {0, 0, -1, 0}},
        {"kj=-i", k, j, {-1, 0, 0, 0}},
        {"ik=-j", i, k, {0, -1, 0, 0}},
        {"ii=-1", i, i, minusOne},
        {"kk=-1", k, k, minusOne},
        {"1j=j", one, j, j},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Products and sums of 0, 1 and -1 are exact, so no tolerance is needed.
        EXPECT_TRUE(QuatNear(c.a * c.b, c.expected, 0));
    }
}

TEST(QuatProduct, NonUnitOperandsAreNotNormalised) {
    // A product that normalised its result would return w = 1 here instead of 6.
    EXPECT_TRUE(QuatNear(Quat(0, 0, 0, 2) * Quat(0, 0, 0, 3), Quat(0, 0, 0, 6), 0));
    // Worked by hand as (4 + i + 2j + 3k)(8 + 5i + 6j + 7k).
    EXPECT_TRUE(QuatNear(Quat(1, 2, 3, 4) * Quat(5, 6, 7, 8), Quat(24, 48, 48, -6)));
}

TEST(QuatProduct, AppliesRightOperandFirst) {
    const Quat yaw = engine::AngleAxis(90, Vec3::up());
    const Quat pitch = engine::AngleAxis(90, Vec3::right());
    // pitch takes +y to +z, then yaw takes +z to +x; the other order leaves +y at +z.
    EXPECT_TRUE(VecNear((yaw * pitch) * Vec3::up(), Vec3::right()));
    EXPECT_TRUE(VecNear((pitch * yaw) * Vec3::up(), Vec3::forward()));
    const Vec3 v{0.3f, -1.2f, 2.5f};
    // The combined rotation must agree with applying the two in turn, for a vector that lies on no
    // axis.
    EXPECT_TRUE(VecNear((yaw * pitch) * v, yaw * (pitch * v)));
}

TEST(QuatInverse, UndoesTheRotation) {
    const Quat cases[] = {
        engine::AngleAxis(37, {1, 2, -0.5f}),
        {1, 2, 3, 4},  // not unit: the inverse divides by the squared norm
        {0, 0, 0, -2},
    };
    for (const Quat& q : cases) {
        SCOPED_TRACE(Str(q));
        // Checked from both sides, since quaternion products depend on the order of the operands.
        EXPECT_TRUE(QuatNear(q * engine::Inverse(q), Quat::identity()));
        EXPECT_TRUE(QuatNear(engine::Inverse(q) * q, Quat::identity()));
    }
    // The conjugate divided by the squared norm: 2 / 4 = 0.5. The conjugate alone would leave 2.
    EXPECT_TRUE(QuatNear(engine::Inverse({0, 0, 0, 2}), {0, 0, 0, 0.5f}));
    // The squared norm is 1 + 4 + 9 + 16 = 30; the vector part changes sign and w does not.
    EXPECT_TRUE(QuatNear(engine::Inverse({1, 2, 3, 4}), {-1 / 30.0f, -2 / 30.0f, -3 / 30.0f, 4 / 30.0f}));
    // Zero has no inverse, and dividing by its norm would give NaN, so identity is the agreed
    // answer.
    EXPECT_TRUE(QuatNear(engine::Inverse({0, 0, 0, 0}), Quat::identity(), 0));
}

TEST(QuatNormalize, UnitLengthAndZeroGivesIdentity) {
    EXPECT_TRUE(QuatNear(engine::Normalize({0, 3, 0, 4}), {0, 0.6f, 0, 0.8f}));
    // Unlike the zero vector, which stays zero, a zero quaternion becomes identity, so the result
    // is still a usable rotation.
    EXPECT_TRUE(QuatNear(engine::Normalize({0, 0, 0, 0}), Quat::identity(), 0));
}

// ---------------------------------------------------------------------------------------------
// Angle-axis and rotating vectors

TEST(QuatAngleAxis, RotatesVectorsCounterClockwiseAboutAxis) {
    struct Case {
        float degrees;
        Vec3 axis, v, expected;
    };
    // A positive angle follows the right-hand rule: about up, forward goes to right and right goes
    // to backward. A third of a turn about (1, 1, 1) takes x to y, y to z and z to x.
    const Case cases[] = {
        {90, Vec3::up(), Vec3::forward(), Vec3::right()},
        {90, Vec3::up(), Vec3::right(), -Vec3::forward()},
        {90, Vec3::right(), Vec3::up(), Vec3::forward()},
        {90, Vec3::right(), Vec3::forward(), -Vec3::up()},
        {90, Vec3::forward(), Vec3::right(), Vec3::up()},
        {-90, Vec3::up(), Vec3::forward(), -Vec3::right()},
        {180, Vec3::up(), {1, 2, 3}, {-1, 2, -3}},
        {90, {0, 5, 0}, Vec3::forward(), Vec3::right()},  // axis length does not matter
        {120, {1, 1, 1}, Vec3::right(), Vec3::up()},      // cycles the basis vectors
        {360, {0.2f, -1, 3}, {1, 2, 3}, {1, 2, 3}},
        {45, Vec3::up(), Vec3::up(), Vec3::up()},  // the axis itself stays put
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.degrees) + " deg about " + Str(c.axis) + " applied to " +
                     Str(c.v));
        const Quat q = engine::AngleAxis(c.degrees, c.axis);
        EXPECT_TRUE(IsUnit(q));
        // For 360 degrees the half angle is 180, so q is close to {0, 0, 0, -1}. The sign cancels
        // when a vector is rotated, and the vector comes back unchanged.
        EXPECT_TRUE(VecNear(q * c.v, c.expected));
    }
}

TEST(QuatAngleAxis, ComponentsAreHalfAngle) {
    // The axis of length 2 is normalised first; without that, y would be twice as large and q no
    // longer unit.
    EXPECT_TRUE(QuatNear(engine::AngleAxis(90, {0, 2, 0}), {0, kHalfSqrt2, 0, kHalfSqrt2}));
    // Half of 180 is 90 degrees: the sine is 1, and the cosine comes out near 0, within the
    // tolerance.
    EXPECT_TRUE(QuatNear(engine::AngleAxis(180, Vec3::right()), {1, 0, 0, 0}));
    EXPECT_TRUE(QuatNear(engine::AngleAxis(0, Vec3::forward()), Quat::identity()));
}

TEST(QuatAngleAxis, ZeroAxisGivesIdentity) {
    // A zero axis names no direction to turn about, so the angle is ignored and the result is
    // exactly identity.
    EXPECT_TRUE(QuatNear(engine::AngleAxis(90, Vec3::zero()), Quat::identity(), 0));
}

// ---------------------------------------------------------------------------------------------
// Euler angles

TEST(QuatEuler, SingleAxesMatchAngleAxis) {
    EXPECT_TRUE(SameRotation(engine::Euler(30, 0, 0), engine::AngleAxis(30, Vec3::right())));
    EXPECT_TRUE(SameRotation(engine::Euler(0, 30, 0), engine::AngleAxis(30, Vec3::up())));
    EXPECT_TRUE(SameRotation(engine::Euler(0, 0, 30), engine::AngleAxis(30, Vec3::forward())));
}

TEST(QuatEuler, AppliesZThenXThenY) {
    // Each case is built so that any other order lands the vector somewhere else.
    struct Case {
        float x, y, z;
        Vec3 v, expected;
    };
    // Each row turns about two axes and fixes the order of that pair: x before y, z before y, z
    // before x. Together they leave z, x, y as the one possible order.
    const Case cases[] = {
        {90, 90, 0, Vec3::up(), Vec3::right()},       // x: +y -> +z, y: +z -> +x
        {0, 90, 90, Vec3::right(), Vec3::up()},       // z: +x -> +y, y leaves +y
        {90, 0, 90, Vec3::right(), Vec3::forward()},  // z: +x -> +y, x: +y -> +z
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.x) + ", " + ::testing::PrintToString(c.y) + ", " +
                     ::testing::PrintToString(c.z));
        EXPECT_TRUE(VecNear(engine::Euler(c.x, c.y, c.z) * c.v, c.expected));
    }
}

// ---------------------------------------------------------------------------------------------
// Look rotation

TEST(QuatLookRotation, HandComputedCases) {
    struct Case {
        const char* name;
        Vec3 forward, up;
        Quat expected;
    };
    // Up sets the roll only by its part at right angles to forward: with forward +x, {1, 1, 0}
    // counts as {0, 1, 0}. Asking for up along +x while looking along +z rolls by -90 degrees,
    // which takes +y to +x.
    const Case cases[] = {
        {"default view", Vec3::forward(), Vec3::up(), Quat::identity()},
        {"forward length ignored", {0, 0, 5}, {0, 3, 0}, Quat::identity()},
        {"turn right", Vec3::right(), Vec3::up(), engine::AngleAxis(90, Vec3::up())},
        {"turn left", -Vec3::right(), Vec3::up(), engine::AngleAxis(-90, Vec3::up())},
        {"turn around", -Vec3::forward(), Vec3::up(), engine::AngleAxis(180, Vec3::up())},
        {"rolled onto side", Vec3::forward(), Vec3::right(), engine::AngleAxis(-90, Vec3::forward())},
        {"up leaning into forward", Vec3::right(), {1, 1, 0}, engine::AngleAxis(90, Vec3::up())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quat q = engine::LookRotation(c.forward, c.up);
        EXPECT_TRUE(IsUnit(q));
        EXPECT_TRUE(SameRotation(q, c.expected));
    }
    // Up is left to its default argument here, so only the forward direction is checked.
    EXPECT_TRUE(VecNear(engine::LookRotation(Vec3::right()) * Vec3::forward(), Vec3::right()));
}

TEST(QuatLookRotation, RecoversRotationFromItsAxes) {
    // Half turns and large angles about each axis reach every branch of the basis-to-rotation
    // conversion, not just the positive-trace one.
    const Quat cases[] = {
        engine::AngleAxis(180, Vec3::right()),    engine::AngleAxis(180, Vec3::forward()),
        engine::AngleAxis(180, {1, 1, 0}),        engine::AngleAxis(150, {1, 0.2f, -0.3f}),
        engine::AngleAxis(150, {-0.1f, 1, 0.3f}), engine::AngleAxis(150, {0.2f, 0.3f, -1}),
        engine::AngleAxis(-100, {1, -2, 3}),      engine::AngleAxis(15, {-3, 1, 2}),
        engine::AngleAxis(0.01f, {0, 1, 1}),
    };
    // The trace of a rotation matrix is 1 + 2 cos(angle): -1 at 180 degrees, about -0.73 at 150
    // and about 0.65 at 100. The first six rows are therefore negative and the last three
    // positive.
    for (const Quat& q : cases) {
        SCOPED_TRACE(Str(q));
        // Rotating the forward and up axes by q and looking along them has to give q back, roll
        // included.
        EXPECT_TRUE(SameRotation(engine::LookRotation(q * Vec3::forward(), q * Vec3::up()), q));
        // Neither argument needs unit length, and up only needs to lean the right way.
        EXPECT_TRUE(SameRotation(engine::LookRotation(q * Vec3{0, 0, 3}, q * Vec3{0, 2, -3}), q));
    }
}

TEST(QuatLookRotation, ObliqueForwardKeepsUpInThePlaneOfForwardAndUp) {
    const Vec3 forward{1, 2, -3};
    // Not at right angles to forward (the dot product is 0.5 + 2 - 0.6 = 1.9), so the function has
    // to straighten it.
    const Vec3 up{0.5f, 1, 0.2f};
    const Quat q = engine::LookRotation(forward, up);
    const Vec3 f = engine::Normalize(forward);
    const Vec3 newUp = q * Vec3::up();
    EXPECT_TRUE(IsUnit(q));
    EXPECT_TRUE(VecNear(q * Vec3::forward(), f));
    EXPECT_NEAR(engine::Dot(newUp, f), 0.0f, kTol);
    EXPECT_NEAR(engine::Dot(newUp, engine::Cross(up, forward)), 0.0f, kTol);  // no roll away from up
    EXPECT_GT(engine::Dot(newUp, up), 0.0f);                                  // not upside down
    // Up cross forward is right in this convention; the opposite order would give the left-hand
    // side.
    EXPECT_TRUE(VecNear(q * Vec3::right(), engine::Normalize(engine::Cross(up, forward))));
}

TEST(QuatLookRotation, DegenerateUpStillMapsForward) {
    struct Case {
        const char* name;
        Vec3 forward, up;
    };
    // With up parallel to forward or zero, their cross product is zero and gives no sideways axis,
    // so another has to be chosen. The nearly parallel rows leave a tiny one: for {1e-7, 1, 0} its
    // length is about 1e-7, where rounding can spoil the direction.
    const Case cases[] = {
        {"straight up", Vec3::up(), Vec3::up()},
        {"straight down", -Vec3::up(), Vec3::up()},
        {"along +z with up +z", Vec3::forward(), Vec3::forward()},
        {"along -z with up +z", -Vec3::forward(), Vec3::forward()},
        {"along +x with up -x", Vec3::right(), {-2, 0, 0}},
        {"oblique, up parallel", {1, 2, 3}, {2, 4, 6}},
        {"zero up", {0, 0.6f, 0.8f}, Vec3::zero()},
        {"up a hair off forward", Vec3::up(), {1e-7f, 1, 0}},
        {"up barely off forward", Vec3::up(), {2e-5f, 1, 0}},
        {"up barely off oblique forward", {0.373002f, 0.566629f, 0.669251f}, {0.373f, 0.566619f, 0.669242f}},
        {"a hair off -z, up parallel", {4.7e-6f, -4.2e-4f, -1}, {4.7e-6f, -4.2e-4f, -1}},
        {"diagonal, up parallel", {1, 1, 1}, {1, 1, 1}},
        {"diagonal, up opposite", {-1, 1, -1}, {1, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quat q = engine::LookRotation(c.forward, c.up);
        // A division by a vanishing length would show up here as NaN or infinity, and the
        // remaining checks would then mean nothing.
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
        EXPECT_TRUE(IsUnit(q));
        EXPECT_TRUE(VecNear(q * Vec3::forward(), engine::Normalize(c.forward)));
        // The result must be a proper frame with up square to forward, but the roll about forward
        // is left open.
        EXPECT_NEAR(engine::Dot(q * Vec3::up(), engine::Normalize(c.forward)), 0.0f, kTol);
    }
}

// The degenerate cases above accept whatever roll comes out; here it is fixed.
TEST(QuatLookRotation, LookingStraightUpOrDownIsAPurePitch) {
    // Up gives no roll here; the sideways axis must stay +x rather than mirror round.
    EXPECT_TRUE(
        SameRotation(engine::LookRotation(Vec3::up(), Vec3::up()), engine::AngleAxis(-90, Vec3::right())));
    // A quarter turn about +x takes +z to -y, so looking down is +90 and looking up is -90.
    EXPECT_TRUE(
        SameRotation(engine::LookRotation(-Vec3::up(), Vec3::up()), engine::AngleAxis(90, Vec3::right())));
    EXPECT_TRUE(
        SameRotation(engine::LookRotation({0, 3, 0}, {0, 0.5f, 0}), engine::AngleAxis(-90, Vec3::right())));
}

TEST(QuatLookRotation, ZeroForwardGivesIdentity) {
    // Without a forward direction there is nothing to look along, so the result is identity
    // whatever up says, even sideways.
    EXPECT_TRUE(QuatNear(engine::LookRotation(Vec3::zero()), Quat::identity(), 0));
    EXPECT_TRUE(QuatNear(engine::LookRotation(Vec3::zero(), Vec3::right()), Quat::identity(), 0));
}

// ---------------------------------------------------------------------------------------------
// Interpolation: cases both functions must agree on.

using InterpFn = Quat (*)(Quat, Quat, float);

// The name becomes the end of the generated test name, so it must be unique and made of characters
// GoogleTest accepts there.
struct InterpParam {
    const char* name;
    InterpFn fn;
};

// Adds nothing of its own: it hands the function under test to the TEST_P bodies through
// GetParam().
class QuatInterp : public ::testing::TestWithParam<InterpParam> {};

TEST_P(QuatInterp, HalfwayIsHalfTheAngle) {
    const InterpFn fn = GetParam().fn;
    const Quat a = Quat::identity();
    const Quat b = engine::AngleAxis(90, Vec3::up());
    EXPECT_TRUE(QuatNear(fn(a, b, 0.5f), engine::AngleAxis(45, Vec3::up())));
    // Same midpoint away from identity: 10 and 70 degrees about an oblique axis meet at 40.
    const Vec3 axis{1, -2, 0.5f};
    EXPECT_TRUE(SameRotation(fn(engine::AngleAxis(10, axis), engine::AngleAxis(70, axis), 0.5f),
                             engine::AngleAxis(40, axis)));
}

TEST_P(QuatInterp, ClampsTAndHitsEndpoints) {
    const InterpFn fn = GetParam().fn;
    const Quat a = engine::AngleAxis(20, Vec3::right());
    const Quat b = engine::AngleAxis(110, {0, 1, 1});
    struct Case {
        float t;
        Quat expected;
    };
    // Values of t outside 0 to 1 stop at the nearer end, infinity included. NaN counts as 0 and
    // gives the start.
    const Case cases[] = {
        {0.0f, a},
        {1.0f, b},
        {-0.5f, a},
        {-1e9f, a},
        {1.5f, b},
        {std::numeric_limits<float>::infinity(), b},
        {std::numeric_limits<float>::quiet_NaN(), a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.t));
        // Compared as rotations, because an end may come back negated when the shorter arc is
        // taken.
        EXPECT_TRUE(SameRotation(fn(a, b, c.t), c.expected));
    }
}

TEST_P(QuatInterp, TakesTheShorterArc) {
    const InterpFn fn = GetParam().fn;
    const Quat a = Quat::identity();
    const Quat b = engine::AngleAxis(90, Vec3::up());
    // The same rotation as b with the opposite sign. Its dot product with a is about -0.707, which
    // is the sign that one of the two must be flipped.
    const Quat negB{-b.x, -b.y, -b.z, -b.w};
    const Quat mid = fn(a, negB, 0.5f);
    // The long way round would land on -135 degrees about up, not on 45.
    EXPECT_TRUE(SameRotation(mid, engine::AngleAxis(45, Vec3::up())));
}

TEST_P(QuatInterp, ResultIsUnitLength) {
    const InterpFn fn = GetParam().fn;
    struct Case {
        Quat a, b;
    };
    // Nearly parallel ends make the sine that slerp divides by almost zero, and a half turn from
    // identity makes the dot product 0. For {0, 0, 0, 2} even t = 0 must give length 1, so
    // returning the input as it is would fail.
    const Case cases[] = {
        {Quat::identity(), engine::AngleAxis(90, Vec3::up())},
        {engine::AngleAxis(-170, {1, 1, 0}), engine::AngleAxis(170, {0, 1, 1})},
        {Quat::identity(), engine::AngleAxis(180, Vec3::up())},
        {engine::AngleAxis(30, Vec3::up()), engine::AngleAxis(30.01f, Vec3::up())},  // nearly parallel
        {{0, 0, 0, 2}, {0, 3, 0, 3}},                                                // non-unit inputs
        {{0, 0, 0, 0.5f}, {0, 0.3f, 0, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.a) + " -> " + Str(c.b));
        for (float t : {0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f}) {
            EXPECT_TRUE(IsUnit(fn(c.a, c.b, t))) << "t = " << t;
        }
    }
}

// Runs each TEST_P once for each function, under names such as
// Quat/QuatInterp.TakesTheShorterArc/Slerp. A new interpolation joins the shared cases by one more
// InterpParam.
INSTANTIATE_TEST_SUITE_P(Quat, QuatInterp,
                         ::testing::Values(InterpParam{"Nlerp", &engine::Nlerp},
                                           InterpParam{"Slerp", &engine::Slerp}),
                         [](const ::testing::TestParamInfo<InterpParam>& param) { return param.param.name; });

TEST(QuatSlerp, MovesAtConstantAngularSpeed) {
    // Nlerp would give about 21.6 degrees at t = 0.25; slerp must give exactly a quarter.
    const Quat a = Quat::identity();
    const Quat b = engine::AngleAxis(90, Vec3::up());
    EXPECT_TRUE(QuatNear(engine::Slerp(a, b, 0.25f), engine::AngleAxis(22.5f, Vec3::up())));
    EXPECT_TRUE(QuatNear(engine::Slerp(a, b, 0.8f), engine::AngleAxis(72, Vec3::up())));
    const Quat wide = engine::AngleAxis(170, {1, 0, 1});
    // Three tenths of 170 degrees is 51. Angle returns degrees, so the tolerance is wider than for
    // components.
    EXPECT_NEAR(engine::Angle(engine::Slerp(a, wide, 0.3f), a), 51.0f, 1e-3f);
}

TEST(QuatSlerp, NearlyParallelStaysBetweenEnds) {
    const Quat a = engine::AngleAxis(30, Vec3::right());
    const Quat b = engine::AngleAxis(30.5f, Vec3::right());
    EXPECT_TRUE(QuatNear(engine::Slerp(a, b, 0.5f), engine::AngleAxis(30.25f, Vec3::right())));
    // Equal ends have no angle between them, and the plain slerp formula would divide zero by
    // zero.
    EXPECT_TRUE(QuatNear(engine::Slerp(a, a, 0.7f), a));
}

TEST(QuatNlerp, LerpsComponentsThenNormalises) {
    // Nlerp's midpoint only matches slerp by symmetry; off-centre it must be the plain lerp.
    const Quat a = Quat::identity();
    const Quat b = engine::AngleAxis(90, Vec3::up());
    // 0.75 of identity plus 0.25 of b is y = 0.1768, w = 0.9268. The half angle is then about 10.8
    // degrees, a turn of about 21.6.
    const Quat expected = engine::Normalize({0, 0.25f * kHalfSqrt2, 0, 0.75f + 0.25f * kHalfSqrt2});
    EXPECT_TRUE(QuatNear(engine::Nlerp(a, b, 0.25f), expected));
}

// ---------------------------------------------------------------------------------------------
// Angle between rotations

TEST(QuatAngle, HandComputedCases) {
    const Quat q = engine::AngleAxis(40, {1, 2, 3});
    struct Case {
        const char* name;
        Quat a, b;
        float expected;
    };
    // The angle is twice the arc cosine of the absolute, normalised dot product. For the two
    // different axes the dot is 0.707 * 0.707 = 0.5, so 2 * 60 = 120. For 270 degrees it is
    // -0.707, whose absolute value gives 2 * 45 = 90. The non-unit pair has 6 / (2 * 4.243) =
    // 0.707, again 90.
    const Case cases[] = {
        {"identity to quarter turn", Quat::identity(), engine::AngleAxis(90, Vec3::up()), 90},
        {"half turn", Quat::identity(), engine::AngleAxis(180, Vec3::right()), 180},
        {"opposite directions add", engine::AngleAxis(30, Vec3::right()),
         engine::AngleAxis(-30, Vec3::right()), 60},
        {"long way is measured short", Quat::identity(), engine::AngleAxis(270, Vec3::up()), 90},
        {"same rotation", q, q, 0},
        {"negated is the same rotation", q, {-q.x, -q.y, -q.z, -q.w}, 0},
        {"non-unit inputs", {0, 0, 0, 2}, {0, 3, 0, 3}, 90},
        {"different axes", engine::AngleAxis(90, Vec3::up()), engine::AngleAxis(90, Vec3::right()), 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(engine::Angle(c.a, c.b), c.expected, 1e-3f);
        // The order of the arguments must not matter.
        EXPECT_NEAR(engine::Angle(c.b, c.a), c.expected, 1e-3f);
    }
}

TEST(QuatAngle, ResolvesSmallAngles) {
    // acos near 1 cannot tell a few thousandths of a degree from zero in 32-bit floats.
    const Quat a = engine::AngleAxis(10, Vec3::up());
    const Quat b = engine::AngleAxis(10.01f, Vec3::up());
    // The cosine of the half angle, 0.005 degrees, differs from 1 by about 4e-9. Floats just below
    // 1 are about 6e-8 apart, so it rounds to 1 and an arc cosine would return 0.
    EXPECT_NEAR(engine::Angle(a, b), 0.01f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Scalars

TEST(MathScalar, Clamp01) {
    struct Case {
        float t, expected;
    };
    // Both comparisons of a plain clamp are false for NaN and would let it through, so giving 0
    // takes a deliberate order of tests. Interpolation depends on this to treat a NaN t as the
    // start.
    const Case cases[] = {
        {0.25f, 0.25f},
        {0.0f, 0.0f},
        {1.0f, 1.0f},
        {-0.1f, 0.0f},
        {3.0f, 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        // Exact equality: values already in range must pass through unaltered.
        EXPECT_EQ(engine::Clamp01(c.t), c.expected) << "t = " << c.t;
    }
}

TEST(MathScalar, LerpClampsT) {
    EXPECT_FLOAT_EQ(engine::Lerp(2, 6, 0.25f), 3.0f);
    // The ends may run downwards: 6 + (2 - 6) * 0.25 = 5.
    EXPECT_FLOAT_EQ(engine::Lerp(6, 2, 0.25f), 5.0f);
    EXPECT_FLOAT_EQ(engine::Lerp(2, 6, -1), 2.0f);
    EXPECT_FLOAT_EQ(engine::Lerp(2, 6, 5), 6.0f);
    // NaN gives the first end, in line with Clamp01 turning it into 0.
    EXPECT_FLOAT_EQ(engine::Lerp(2, 6, std::numeric_limits<float>::quiet_NaN()), 2.0f);
}

}  // namespace
