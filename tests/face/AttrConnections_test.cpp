/*
 * Tests that the highlight on each eye shifts slightly as the eye turns away from its rest
 * rotation. Each case builds a face with two eyes in a new scene, gives both the same rest and
 * current rotation, steps once and compares the highlight positions with their rest positions.
 */
#include "face/AttrConnections.h"

#include <gtest/gtest.h>

#include "engine/Scene.h"

namespace {

using engine::Quat;
using engine::Vec3;

TEST(AttrConnections, HighlightsFollowTheEyesTurnFromRest) {
    struct Case {
        Quat zero, eye;
        Vec3 offset;  // from the highlight's rest position
    };
    const Quat turned{0, 0.6f, 0, 0.8f};
    // An x component of 0.1 is expected to shift the highlight by -0.001 in x and 0.002 in y, and
    // a y component of 0.05 by -0.001 in x alone. In the last case the eye is turned, but its rest
    // rotation is the same, so nothing may move.
    for (Case c : {Case{Quat::identity(), Quat::identity(), {0, 0, 0}},
                   Case{Quat::identity(), Quat{0.1f, 0, 0, 0.9949874f}, {-0.001f, 0.002f, 0}},
                   Case{Quat::identity(), Quat{0, 0.05f, 0, 0.9987492f}, {-0.001f, 0, 0}},
                   Case{turned, turned, {0, 0, 0}}}) {
        engine::Scene scene;
        auto& face = scene.CreateObject("face");
        auto& rightEye = face.CreateChild("rightEye");
        auto& leftEye = face.CreateChild("leftEye");
        auto& attr = face.AddComponent<AttrConnections>();
        attr.r_eye = &rightEye;
        attr.l_eye = &leftEye;
        attr.r_eyeHighlight = &rightEye.CreateChild("highlight");
        attr.l_eyeHighlight = &leftEye.CreateChild("highlight");
        attr.r_eye_zeroPos = attr.l_eye_zeroPos = c.zero;
        rightEye.SetLocalRotation(c.eye);
        leftEye.SetLocalRotation(c.eye);
        scene.Step(0.1f);
        // The rest positions are read after the step, so the offsets are measured from what the
        // component holds then. Depth must stay exactly the same.
        for (auto [highlight, zero] : {std::pair{attr.r_eyeHighlight, attr.r_eyeHighlight_zeroPos},
                                       std::pair{attr.l_eyeHighlight, attr.l_eyeHighlight_zeroPos}}) {
            const Vec3 p = highlight->localPosition();
            EXPECT_NEAR(p.x - zero.x, c.offset.x, 1e-7);
            EXPECT_NEAR(p.y - zero.y, c.offset.y, 1e-7);
            EXPECT_EQ(p.z, zero.z);
        }
    }
}

}  // namespace
