#pragma once
// The face rig: the nodes the face animator, the eye-focus component and the highlight mover
// turn and move, with the renderers and materials that draw them.
//
// Axes, as the viewer sees the screen:
//   +x  to the viewer's right
//   +y  up
//   +z  into the screen, away from the viewer; the eyes look out of the screen along -z (kFront)
// The renderer projects along z: a point (x, y, z) shows at (x, y), smaller z in front.
//
// The face's right eye is the one on the viewer's left (x < 0), as a face seen from the front;
// the nose side of the right eye is +x, of the left eye -x.
//
// Hierarchy under the parent given to Build (names in quotes; paths below anim_root are what
// clip tracks name):
//   "anim_root"                     the clip player; at the parent's origin
//     "RightEye", "LeftEye"         sockets at the eye centres; never rotated
//       "Eyeball"                   its local rotation turns the eye (r_eye, l_eye)
//         "Iris"                    on the eyeball's front at (0, 0, -kEyeRadius)
//           "Pupil"
//       "UpperLid", "LowerLid"      at the socket's origin, so they swing about the eye centre
//       "Highlight"                 a fixed glint that the highlight mover nudges by local position
//   "EyeTarget"                     carries the eye-focus component; its local position sets the
//                                   lid-follow tilt (straight ahead, (0, 0, kFocusDistance): none;
//                                   raising its y tilts the lids up by about a third of the angle)
//     "RightFocus", "LeftFocus"     each eye looks at its focus object's local position
//
// Eyes: the eye's rotation is the inverse of the look rotation (forward +z, up +y) toward its
// focus point, and the pupil points along rotation × kFront. For a focus point (x, y, z), z > 0,
// that puts the pupil toward (x, y, -z): a positive horizontal focus goal turns the eyes to the
// viewer's right, a positive vertical one up. Both eyes thus follow the point's x and y as if it
// were mirrored through the screen.
//
// Lids: each lid is half of a spherical shell of radius kLidRadius around the eye centre,
// bounded by a plane through the centre that contains the lid's local x axis. In the lid's own
// frame it covers the directions d with Dot(d, normal) > 0 (kUpperLidNormal, kLowerLidNormal);
// the lid's edge in front of the eye is the direction kUpperLidEdge / kLowerLidEdge, turned by
// the lid's local rotation. A rotation about +x by a positive angle raises an edge (it moves
// from -z toward +y), so an upper lid closes as its rotation about x goes negative and a lower
// lid closes as it goes positive. The fixed rotations below place the edges at (angles above
// the eye's front, in the y-z plane): upper open +35.5°, upper closed -30°; lower open -45°,
// lower closed -12.9°. Closed, the upper edge lies below the lower one: the shells overlap and
// hide the eyeball's whole front. A rotation about z tilts a lid's edge as the viewer sees it:
// positive lifts its +x end.

#include <array>
#include <string_view>

#include "engine/ClipPlayer.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Math.h"

namespace Orbenix::Face {

struct FaceRig {
    // ---- geometry (units of the parent's space; positions local to anim_root) --------------
    static constexpr float kEyeRadius = 0.02f;
    static constexpr float kLidRadius = 0.0215f;      // just outside the eyeball, so lids draw over it
    static constexpr float kIrisRadius = 0.011f;      // of the iris disc seen straight on
    static constexpr float kPupilRadius = 0.005f;
    static constexpr float kHighlightRadius = 0.003f;
    static constexpr engine::Vec3 kRightEyeCentre{-0.03f, 0, 0};
    static constexpr engine::Vec3 kLeftEyeCentre{0.03f, 0, 0};
    static constexpr engine::Vec3 kFront{0, 0, -1};   // from an eye centre toward the viewer
    // Highlight rest positions relative to the eye centre: where the highlight mover puts them
    // when the eye looks straight ahead.
    static constexpr engine::Vec3 kRightHighlightRest{-0.003828363f, 0.0072f, -0.019f};
    static constexpr engine::Vec3 kLeftHighlightRest{-0.001f, 0.0075f, -0.019f};
    static constexpr float kFocusDistance = 10;       // z of the focus objects and the eye target

    // Lid shells in the lid's own frame (unit vectors; edge ⟂ normal ⟂ x).
    static constexpr engine::Vec3 kUpperLidEdge{0, 0.34202014f, -0.93969262f};    // 20° above the front
    static constexpr engine::Vec3 kUpperLidNormal{0, 0.93969262f, 0.34202014f};
    static constexpr engine::Vec3 kLowerLidEdge{0, -0.70710678f, -0.70710678f};   // 45° below the front
    static constexpr engine::Vec3 kLowerLidNormal{0, -0.70710678f, 0.70710678f};

    // The face animator's fixed lid rotations, for which the shells above are shaped.
    static constexpr engine::Quat kUpperLidClosed{-0.4226183f, 0, 0, 0.9063079f};
    static constexpr engine::Quat kLowerLidClosed{0.276406f, 7.451e-9f, 1.863e-9f, 0.961041f};
    static constexpr engine::Quat kRightUpperLidOpen{0.135096f, 0, 0, 0.9908325f};
    static constexpr engine::Quat kLeftUpperLidOpen{0.137826f, 0, 0, 0.9904565f};
    static constexpr engine::Quat kLowerLidOpen{0, 0, 0, 1};

    // Paths under anim_root of the six nodes every emotion clip animates.
    static constexpr std::string_view kRightEyePath = "RightEye/Eyeball";
    static constexpr std::string_view kRightUpperLidPath = "RightEye/UpperLid";
    static constexpr std::string_view kRightLowerLidPath = "RightEye/LowerLid";
    static constexpr std::string_view kLeftEyePath = "LeftEye/Eyeball";
    static constexpr std::string_view kLeftUpperLidPath = "LeftEye/UpperLid";
    static constexpr std::string_view kLeftLowerLidPath = "LeftEye/LowerLid";
    static constexpr std::array<std::string_view, 6> kAnimatedNodePaths = {
        kRightEyePath, kRightUpperLidPath, kRightLowerLidPath, kLeftEyePath, kLeftUpperLidPath, kLeftLowerLidPath};

    // Drawing order of the parts (higher on top): lids hide the highlight when they close.
    static constexpr int kEyeballOrder = 0, kIrisOrder = 1, kPupilOrder = 2, kHighlightOrder = 3, kLidOrder = 4;

    // ---- the nodes -----------------------------------------------------------------------------
    engine::GameObject& anim_root;
    engine::ClipPlayer& anim;           // on anim_root, no clips yet
    engine::GameObject& rightSocket;    // "RightEye"
    engine::GameObject& leftSocket;     // "LeftEye"
    engine::GameObject& r_eye;
    engine::GameObject& l_eye;
    engine::GameObject& r_iris;
    engine::GameObject& l_iris;
    engine::GameObject& r_pupil;
    engine::GameObject& l_pupil;
    engine::GameObject& r_upperLid;
    engine::GameObject& r_lowerLid;
    engine::GameObject& l_upperLid;
    engine::GameObject& l_lowerLid;
    engine::GameObject& r_eyeHighlight;
    engine::GameObject& l_eyeHighlight;
    engine::GameObject& eyeTarget;      // for the eye-focus component
    engine::GameObject& objectToMoveRight;  // "RightFocus"
    engine::GameObject& objectToMoveLeft;   // "LeftFocus"

    // ---- materials, each shared by every part it paints ---------------------------------------
    engine::MaterialRef irisMaterial;     // both irises
    engine::MaterialRef eyelidMaterial;   // all four lids
    engine::MaterialRef eyeballMaterial;  // both eyeballs
    engine::MaterialRef pupilMaterial;    // both pupils
    engine::MaterialRef highlightMaterial;

    // In the order the eye-colour component expects: iris, eyelid, eyeball, pupil.
    std::array<engine::MaterialRef, 4> eyeMaterials() const {
        return {irisMaterial, eyelidMaterial, eyeballMaterial, pupilMaterial};
    }

    // Builds the rig under parent: eyes straight ahead, upper lids at their open rotations,
    // lower lids at rest, materials in the face state's reset colours.
    static FaceRig Build(engine::GameObject& parent);
};

}  // namespace Orbenix::Face
