#pragma once
// A small face for scene tests: the store, a rig of six nodes with a clip for every emotion row,
// procAnim, the eye-focus component and the emotion mixer, wired the way the layout wires them.
// The clips are plain and known, so a test can tell which one shows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Build.h"
#include "engine/ClipPlayer.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "face/EyeTargetSetter.h"
#include "face/FaceEmotionChanger.h"
#include "face/procAnim.h"

namespace facetest {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;
using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;

inline Quat Rx(float deg) { return engine::AngleAxis(deg, Vec3::right()); }
inline Quat Ry(float deg) { return engine::AngleAxis(deg, Vec3::up()); }

// Same rotation, either sign.
inline ::testing::AssertionResult SameRotation(Quat actual, Quat expected, float toleranceDeg = 0.05f) {
    const float angle = engine::Angle(actual, expected);
    if (angle <= toleranceDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                         << ") is " << angle << " degrees from (" << expected.x << ", " << expected.y
                                         << ", " << expected.z << ", " << expected.w << ")";
}

// Seeds the generator so that its next Range(lo, hi) is `wanted`; returns the seed, so a test can
// replay the draws that follow.
inline std::uint32_t SeedSoNextDrawIs(int lo, int hi, int wanted) {
    for (std::uint32_t seed = 1; seed < 100000; ++seed) {
        engine::Random::InitState(seed);
        if (engine::Random::Range(lo, hi) == wanted) {
            engine::Random::InitState(seed);
            return seed;
        }
    }
    ADD_FAILURE() << "no seed draws " << wanted;
    return 0;
}

// Restores the build flavour the test changed.
struct Flavour {
    explicit Flavour(bool development, bool developmentHost = false) {
        engine::Build::SetDevelopment(development);
        engine::Build::SetDevelopmentHost(developmentHost);
    }
    ~Flavour() { engine::Build::ResetToDefaults(); }
    Flavour(const Flavour&) = delete;
    Flavour& operator=(const Flavour&) = delete;
};

// Clip poses: every clip holds the lids open and turns the eyes its own way about y, so the
// eye's yaw tells which clips show and how much.
inline constexpr Quat kUpperOpen{0.135096f, 0, 0, 0.9908325f};
inline float ClipYaw(std::size_t row) { return static_cast<float>(row) * 2.0f; }

inline engine::AnimationClipRef MakeClip(const std::string& name, float yaw, float length) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = name;
    clip->length = length;
    auto track = [&](std::string node, Quat q) {
        engine::NodeTrack t;
        t.node = std::move(node);
        t.keys.push_back({0, q});
        if (length > 0) t.keys.push_back({length, q});
        clip->tracks.push_back(std::move(t));
    };
    track("RightEye", Ry(yaw));
    track("LeftEye", Ry(yaw));
    track("RightUpperLid", kUpperOpen);
    track("RightLowerLid", Quat::identity());
    track("LeftUpperLid", kUpperOpen);
    track("LeftLowerLid", Quat::identity());
    return clip;
}

class FaceFixture {
public:
    explicit FaceFixture(std::uint32_t seed = 1234) {
        holder.SetActive(false);  // nothing wakes before every reference is set
        holder.AddComponent<FaceState>();

        rig.AddComponent<engine::ClipPlayer>();
        player = rig.GetComponent<engine::ClipPlayer>();
        Orbenix::Face::procAnim probe;  // only for the table's labels and kinds
        for (std::size_t i = 0; i < probe.emots.size(); ++i) {
            player->AddClip(MakeClip(probe.emots[i].Label, ClipYaw(i), probe.emots[i].IsAnimation() ? 2.0f : 0.0f));
        }

        focusLeft.SetLocalPosition({0, 0, 10});
        focusRight.SetLocalPosition({0, 0, 10});
        eyeTargetNode.SetLocalPosition({0, 0, 10});
        eyes = &eyeTargetNode.AddComponent<Orbenix::Face::EyeTargetSetter>();
        eyes->objectToMoveLeft = &focusLeft;
        eyes->objectToMoveRight = &focusRight;
        eyes->xClampMin = -6;
        eyes->xClampMax = 6;
        eyes->yClampMin = -9;
        eyes->yClampMax = 10;
        eyes->speed = 10;  // moves complete in one frame after the first 0.1 s

        anim = &script.AddComponent<Orbenix::Face::procAnim>();
        changer = &script.AddComponent<Orbenix::Face::FaceEmotionChanger>();
        anim->objToFollow = eyes;
        anim->emotionChanger = changer;
        anim->anim_root = &rig;
        anim->r_eye = &rightEye;
        anim->l_eye = &leftEye;
        anim->r_upperLid = &rightUpper;
        anim->r_lowerLid = &rightLower;
        anim->l_upperLid = &leftUpper;
        anim->l_lowerLid = &leftLower;
        eyes->procAnim = anim;
        changer->procAnim = anim;

        holder.SetActive(true);
        engine::Random::InitState(seed);
    }

    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(dt);
    }
    // Keeps procAnim's own draws out of a test that makes its blinks by hand.
    void NoAutoBlinks() {
        anim->minRandomTime = 1000;
        anim->nextRandomTime = 1000;
    }
    // Writes weights into the store (others unchanged) and raises the event as a packet would.
    void Notify(std::initializer_list<std::pair<std::uint8_t, float>> weights) {
        for (const auto& [key, w] : weights) FaceState::EmotionPoses.SetWeight(key, w);
        CentralZeltoScript::OnInstructionsChange.Raise();
    }
    static void OnlyWeights(std::initializer_list<std::pair<std::uint8_t, float>> weights) {
        FaceState::ResetWeights();
        for (const auto& [key, w] : weights) FaceState::EmotionPoses.SetWeight(key, w);
    }
    engine::AnimationState& State(std::string_view label) { return *player->GetState(label); }

    engine::Scene scene;
    GameObject& holder = scene.CreateObject("FaceScene", "SceneHolder");
    GameObject& rig = holder.CreateChild("Rig");
    GameObject& rightEye = rig.CreateChild("RightEye");
    GameObject& leftEye = rig.CreateChild("LeftEye");
    GameObject& rightUpper = rig.CreateChild("RightUpperLid");
    GameObject& rightLower = rig.CreateChild("RightLowerLid");
    GameObject& leftUpper = rig.CreateChild("LeftUpperLid");
    GameObject& leftLower = rig.CreateChild("LeftLowerLid");
    GameObject& focusLeft = holder.CreateChild("FocusLeft");
    GameObject& focusRight = holder.CreateChild("FocusRight");
    GameObject& eyeTargetNode = holder.CreateChild("EyeTarget");
    GameObject& script = holder.CreateChild("ScriptObj");
    engine::ClipPlayer* player = nullptr;
    Orbenix::Face::procAnim* anim = nullptr;
    Orbenix::Face::EyeTargetSetter* eyes = nullptr;
    Orbenix::Face::FaceEmotionChanger* changer = nullptr;
};

}  // namespace facetest
