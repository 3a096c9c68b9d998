/*
 * Checks the face that FaceRig::Build assembles under a holder node: its node paths, the shape and
 * material of each drawn part, the lid rotations, and the way an eye turns toward its focus. The
 * viewer is on the negative z side, with +x to the right and +y up. The lid test needs no scene,
 * as it works on the rig's constants alone; the others build a new one through RigScene.
 */
#include "face/FaceRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Renderers.h"
#include "engine/Scene.h"

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;
using Orbenix::Face::FaceRig;

constexpr float kPi = 3.14159265f;

// Members are initialised top to bottom: Build needs the holder, and the holder needs the scene.
// The rig refers to nodes that live in the scene, so it must not outlive it.
struct RigScene {
    engine::Scene scene;
    GameObject& holder = scene.CreateObject("FaceScene");
    FaceRig rig = FaceRig::Build(holder);
};

TEST(FaceRig, NamedNodesDrawnWithSharedMaterials) {
    RigScene s;
    const FaceRig& rig = s.rig;
    // Addresses are compared, not names, so a second node with the same name would not pass.
    EXPECT_EQ(&rig.anim_root, s.holder.FindChild("anim_root"));
    EXPECT_EQ(&rig.anim, rig.anim_root.GetComponent<engine::ClipPlayer>());
    EXPECT_EQ(&rig.eyeTarget, s.holder.FindChild("EyeTarget"));
    EXPECT_EQ(&rig.objectToMoveRight, s.holder.FindChild("EyeTarget/RightFocus"));
    EXPECT_EQ(&rig.objectToMoveLeft, s.holder.FindChild("EyeTarget/LeftFocus"));

    // The clip paths reach the very nodes the struct hands out.
    const std::vector<const GameObject*> animated = {&rig.r_eye, &rig.r_upperLid, &rig.r_lowerLid,
                                                     &rig.l_eye, &rig.l_upperLid, &rig.l_lowerLid};
    // Pairs the two lists by index, so `animated` must keep the order of kAnimatedNodePaths: eye,
    // upper lid and lower lid, right side first.
    for (std::size_t i = 0; i < animated.size(); ++i) {
        EXPECT_EQ(rig.anim_root.FindChild(FaceRig::kAnimatedNodePaths[i]), animated[i]) << FaceRig::kAnimatedNodePaths[i];
    }

    struct Drawn {
        const GameObject* node;
        const char* shape;
        const engine::MaterialRef* material;
    };
    const std::vector<Drawn> parts = {
        {&rig.r_eye, "eyeball", &rig.eyeballMaterial},      {&rig.l_eye, "eyeball", &rig.eyeballMaterial},
        {&rig.r_iris, "iris", &rig.irisMaterial},           {&rig.l_iris, "iris", &rig.irisMaterial},
        {&rig.r_pupil, "pupil", &rig.pupilMaterial},        {&rig.l_pupil, "pupil", &rig.pupilMaterial},
        {&rig.r_upperLid, "upperLid", &rig.eyelidMaterial}, {&rig.l_upperLid, "upperLid", &rig.eyelidMaterial},
        {&rig.r_lowerLid, "lowerLid", &rig.eyelidMaterial}, {&rig.l_lowerLid, "lowerLid", &rig.eyelidMaterial},
        {&rig.r_eyeHighlight, "highlight", &rig.highlightMaterial},
        {&rig.l_eyeHighlight, "highlight", &rig.highlightMaterial},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.node->name() + " of " + p.node->parent()->name());
        const auto* renderer = p.node->GetComponent<engine::MeshRenderer>();
        // Ends the test on a missing renderer, since the next checks dereference it.
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->shape, p.shape);
        // Compares the shared handles, not the colours: a separate material of equal colour would
        // fail. Sharing is what lets one repaint reach both eyes.
        EXPECT_EQ(renderer->material, *p.material);
    }

    // The face state's reset colours, in the eye-colour component's order.
    const auto materials = rig.eyeMaterials();
    EXPECT_EQ(materials[0]->color(), engine::Color::FromBytes(250, 150, 5, 255));
    EXPECT_EQ(materials[1]->color(), engine::Color::FromBytes(62, 70, 96, 255));
    EXPECT_EQ(materials[2]->color(), engine::Color(1, 1, 1, 1));
    EXPECT_EQ(materials[3]->color(), engine::Color(0, 0, 0, 1));
    EXPECT_EQ(materials[0], rig.irisMaterial);
    EXPECT_NE(rig.irisMaterial, rig.eyelidMaterial) << "iris and lids are repainted apart";
}

// Angle of a direction above the eye's front, in the vertical plane through the eye centre.
float Elevation(Vec3 d) { return std::atan2(d.y, -d.z) * 180 / kPi; }

// Treats a lid as half of space, cut by a plane through the eye centre. The lid's rotation turns
// the plane's normal, and a direction is covered when it points to the normal's side; one lying
// exactly in the plane is not.
bool Covered(Vec3 d, Quat lidRotation, Vec3 normal) { return engine::Dot(d, lidRotation * normal) > 0; }

struct LidPose {
    const char* label;
    Quat upper, lower;
};

TEST(FaceRig, ClosedLidsMeetInFrontOfTheEyeOpenOnesLeaveItVisible) {
    {
        const Quat upperClosed = FaceRig::kUpperLidClosed, lowerClosed = FaceRig::kLowerLidClosed;
        const Vec3 upperEdge = upperClosed * FaceRig::kUpperLidEdge;
        const Vec3 lowerEdge = lowerClosed * FaceRig::kLowerLidEdge;
        EXPECT_LT(upperEdge.z, 0) << "the edges are in front of the eye centre";
        EXPECT_LT(lowerEdge.z, 0);
        // Elevations are in degrees above straight ahead, so the upper edge being equal or lower
        // means that no gap is left in the middle.
        EXPECT_LE(Elevation(upperEdge), Elevation(lowerEdge)) << "the upper edge comes down to the lower one";

        // Every direction the viewer can see on the eyeball lies under one lid or the other.
        for (float az = -80; az <= 80; az += 10) {
            for (float el = -85; el <= 85; el += 5) {
                const float a = az * kPi / 180, e = el * kPi / 180;
                // Azimuth turns about y and elevation lifts from the horizontal; 0 and 0 give (0,
                // 0, -1), straight at the viewer, and a positive azimuth goes toward +x.
                const Vec3 d{std::sin(a) * std::cos(e), std::sin(e), -std::cos(a) * std::cos(e)};
                EXPECT_TRUE(Covered(d, upperClosed, FaceRig::kUpperLidNormal) ||
                            Covered(d, lowerClosed, FaceRig::kLowerLidNormal))
                    << "azimuth " << az << ", elevation " << el;
            }
        }
    }
    // Both eyes use the same lower lid rotation when open; only the upper lids have one for each
    // side.
    const std::vector<LidPose> open = {{"right open", FaceRig::kRightUpperLidOpen, FaceRig::kLowerLidOpen},
                                       {"left open", FaceRig::kLeftUpperLidOpen, FaceRig::kLowerLidOpen}};
    for (const auto& p : open) {
        SCOPED_TRACE(p.label);
        const float upper = Elevation(p.upper * FaceRig::kUpperLidEdge);
        const float lower = Elevation(p.lower * FaceRig::kLowerLidEdge);
        EXPECT_GT(upper - lower, 60) << "a wide gap between the lids";
        // The whole pupil, straight ahead, shows between them.
        const float pupil = std::atan2(FaceRig::kPupilRadius, FaceRig::kEyeRadius) * 180 / kPi;
        // `pupil` is the half angle of a disc of the pupil's radius set one eye radius from the
        // centre. The edges must clear it above and below, which a wide gap alone would not show
        // if it sat off centre.
        EXPECT_GT(upper, pupil);
        EXPECT_LT(lower, -pupil);
        EXPECT_FALSE(Covered(FaceRig::kFront, p.upper, FaceRig::kUpperLidNormal));
        EXPECT_FALSE(Covered(FaceRig::kFront, p.lower, FaceRig::kLowerLidNormal));
    }
}

TEST(FaceRig, EyesTurnTowardTheSignsOfTheFocusGoal) {
    RigScene s;
    FaceRig& rig = s.rig;
    // Taken once, before any turn, and used as the origin for all goals.
    const Vec3 centre = rig.r_eye.position();
    EXPECT_LT(centre.x, rig.l_eye.position().x) << "the face's right eye is on the viewer's left";
    EXPECT_LT(rig.r_pupil.position().z, centre.z) << "straight ahead the pupil faces the viewer";

    struct Goal {
        Vec3 focus;
        int sx, sy;  // expected signs of the pupil's move on screen
    };
    // Each goal leaves one axis at 0, so a turn that leaked into the other axis would be caught as
    // well.
    for (const Goal g : {Goal{{3, 0, 10}, +1, 0}, Goal{{-3, 0, 10}, -1, 0}, Goal{{0, 2, 10}, 0, +1},
                         Goal{{0, -2, 10}, 0, -1}}) {
        rig.objectToMoveRight.SetLocalPosition(g.focus);
        // How the face animator turns an eye toward its focus object.
        rig.r_eye.SetLocalRotation(engine::Inverse(engine::LookRotation(rig.objectToMoveRight.localPosition())));
        // Measured from the eye centre, not from the pupil's earlier place, so the expected zeros
        // also need the pupil to sit straight ahead at rest.
        const Vec3 moved = rig.r_pupil.position() - centre;
        // Moves smaller than 1e-5 count as none, so float rounding on the axis that should stay
        // still does not pass for a turn.
        auto sign = [](float v) { return std::fabs(v) < 1e-5f ? 0 : (v > 0 ? 1 : -1); };
        EXPECT_EQ(sign(moved.x), g.sx) << g.focus.x << ", " << g.focus.y;
        EXPECT_EQ(sign(moved.y), g.sy) << g.focus.x << ", " << g.focus.y;
    }
}

}  // namespace
