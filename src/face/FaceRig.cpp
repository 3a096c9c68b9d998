/*
 * Builds the node tree of a two-eyed face under a given parent and hands back references to its
 * parts. The materials come first, then the focus nodes, then one lambda run once per eye, and
 * last the clip player, which needs the finished nodes. Both eyes share the same materials, so
 * recolouring one repaints each part that uses it. The result refers to nodes held by the tree and
 * must not be used after they are destroyed.
 */
#include "face/FaceRig.h"

#include <memory>
#include <string>

#include "ble/FaceState.h"
#include "engine/Color.h"
#include "engine/Renderers.h"

namespace Orbenix::Face {

namespace {

using engine::GameObject;
using engine::MaterialRef;

// The position is local to parent, and rotation is left alone, so callers turn the lids
// themselves.
GameObject& Part(GameObject& parent, std::string name, engine::Vec3 position, std::string shape,
                 const MaterialRef& material, int order) {
    GameObject& node = parent.CreateChild(std::move(name));
    node.SetLocalPosition(position);
    auto& renderer = node.AddComponent<engine::MeshRenderer>();
    renderer.shape = std::move(shape);
    renderer.material = material;
    renderer.sortingOrder = order;
    return node;
}

struct Eye {
    GameObject& socket;
    GameObject& eyeball;
    GameObject& iris;
    GameObject& pupil;
    GameObject& upperLid;
    GameObject& lowerLid;
    GameObject& highlight;
};

}  // namespace

FaceRig FaceRig::Build(GameObject& parent) {
    struct Materials {
        MaterialRef iris, eyelid, eyeball, pupil, highlight;
    };
    using Orbenix::BleCommunication::FaceState;
    auto colour = [](const FaceState::Colour& c) { return engine::Color::FromBytes(c[0], c[1], c[2], c[3]); };
    const Materials mats{
        std::make_shared<engine::Material>("iris", colour(FaceState::kStartIrisColour)),
        std::make_shared<engine::Material>("eyelid", colour(FaceState::kStartEyelidColour)),
        std::make_shared<engine::Material>("eyeball", colour(FaceState::kStartEyeballColour)),
        std::make_shared<engine::Material>("pupil", colour(FaceState::kStartPupilColour)),
        std::make_shared<engine::Material>("highlight", engine::Color(1, 1, 1, 1)),
    };

    GameObject& animRoot = parent.CreateChild("anim_root");
    GameObject& eyeTarget = parent.CreateChild("EyeTarget");
    eyeTarget.SetLocalPosition({0, 0, kFocusDistance});
    GameObject& rightFocus = eyeTarget.CreateChild("RightFocus");
    rightFocus.SetLocalPosition({0, 0, kFocusDistance});
    GameObject& leftFocus = eyeTarget.CreateChild("LeftFocus");
    // Local to EyeTarget, so with that node also at z = 10 the focus stands at z = 20 in the
    // parent's space; the eyes use only the local 10.
    leftFocus.SetLocalPosition({0, 0, kFocusDistance});

    auto eye = [&](const char* name, engine::Vec3 centre, engine::Quat upperOpen, engine::Vec3 highlightRest) {
        GameObject& socket = animRoot.CreateChild(name);
        socket.SetLocalPosition(centre);
        GameObject& eyeball = Part(socket, "Eyeball", {}, "eyeball", mats.eyeball, kEyeballOrder);
        GameObject& iris = Part(eyeball, "Iris", kFront * kEyeRadius, "iris", mats.iris, kIrisOrder);
        // No offset from the iris: both lie at the same depth, and only the higher sorting order
        // keeps the pupil visible.
        GameObject& pupil = Part(iris, "Pupil", {}, "pupil", mats.pupil, kPupilOrder);
        // Lids and highlight hang from the socket, not the eyeball, so turning the eye does not
        // carry them along.
        GameObject& upper = Part(socket, "UpperLid", {}, "upperLid", mats.eyelid, kLidOrder);
        // For the right eye, x = 0.135096 is a turn of about 15.5°, lifting the lid's edge from
        // 20° to 35.5° above the front.
        upper.SetLocalRotation(upperOpen);
        GameObject& lower = Part(socket, "LowerLid", {}, "lowerLid", mats.eyelid, kLidOrder);
        lower.SetLocalRotation(kLowerLidOpen);
        GameObject& highlight = Part(socket, "Highlight", highlightRest, "highlight", mats.highlight, kHighlightOrder);
        return Eye{socket, eyeball, iris, pupil, upper, lower, highlight};
    };
    const Eye right = eye("RightEye", kRightEyeCentre, kRightUpperLidOpen, kRightHighlightRest);
    const Eye left = eye("LeftEye", kLeftEyeCentre, kLeftUpperLidOpen, kLeftHighlightRest);

    // Added after the nodes exist and stand at rest: clips added to it later bind to them and
    // take these rotations as the rest pose.
    auto& player = animRoot.AddComponent<engine::ClipPlayer>();

    // Filled by position, so the order must match the struct's declaration: swapping two nodes
    // still compiles. Lids go by eye, the other pairs right then left.
    return FaceRig{
        animRoot,       player,         right.socket,   left.socket,    right.eyeball,   left.eyeball,
        right.iris,     left.iris,      right.pupil,    left.pupil,     right.upperLid,  right.lowerLid,
        left.upperLid,  left.lowerLid,  right.highlight, left.highlight, eyeTarget,      rightFocus,
        leftFocus,      mats.iris,      mats.eyelid,    mats.eyeball,   mats.pupil,      mats.highlight,
    };
}

}  // namespace Orbenix::Face
