/*
 * Moves a focus object per eye toward the goal in the store and turns its position into that eye's
 * direction, while small random darts rotate this component's own object. The instructions event
 * only marks the state dirty; Update then reads goals and blink commands. It moves the focus
 * objects before reading, so a new goal starts to act one frame later. Each side has its own
 * target and moving flag, and a side without a focus object is skipped.
 */
#include "face/EyeTargetSetter.h"

#include <algorithm>
#include <cmath>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "face/procAnim.h"

namespace Orbenix::Face {

using BleCommunication::CentralZeltoScript;
using BleCommunication::FaceState;
using engine::Quat;
using engine::Vec3;

// The local position serves as the viewing direction, so the distance z decides how far a given x
// and y turn the eye.
Quat EyeTargetSetter::EyeDirection(const engine::GameObject& focus) {
    return engine::Inverse(engine::LookRotation(focus.localPosition()));
}

void EyeTargetSetter::Awake() {
    instructionsChange = CentralZeltoScript::OnInstructionsChange.Connect([this] { MarkDirty(); });
}

void EyeTargetSetter::OnCloned(const engine::CloneMap& map) {
    objectToMoveLeft = map.MapAs(objectToMoveLeft);
    objectToMoveRight = map.MapAs(objectToMoveRight);
    procAnim = map.MapAs(procAnim);
}

// Both eyes start centred at the depth they were laid out with, and the directions are computed
// here so they are valid before the first Update. A pending mark is dropped, so goals are read
// again only after the next one.
void EyeTargetSetter::OnEnable() {
    if (objectToMoveLeft) {
        targetLeft = Vec3{0, 0, objectToMoveLeft->localPosition().z};
        objectToMoveLeft->SetLocalPosition(targetLeft);
        eye_direction_left = EyeDirection(*objectToMoveLeft);
    }
    if (objectToMoveRight) {
        targetRight = Vec3{0, 0, objectToMoveRight->localPosition().z};
        objectToMoveRight->SetLocalPosition(targetRight);
        eye_direction_right = EyeDirection(*objectToMoveRight);
    }
    isDirty = false;
    shouldMoveLeft = shouldMoveRight = true;
    nextDartRandomTime = engine::Time::time();
}

void EyeTargetSetter::Update() {
    if (engine::Build::isDevelopment()) DevelopmentShortcuts();
    if (shouldMoveLeft && objectToMoveLeft) MoveFocus(*objectToMoveLeft, targetLeft, eye_direction_left, shouldMoveLeft);
    if (shouldMoveRight && objectToMoveRight) {
        MoveFocus(*objectToMoveRight, targetRight, eye_direction_right, shouldMoveRight);
    }
    if (isDirty) {
        CheckEyeTarget();
        CheckEyeBlink();
    }
    CheckRandomDarts();
    // Recomputed each frame on a development host, so a focus object moved by something other than
    // MoveFocus still turns its eye.
    if (engine::Build::isDevelopmentHost()) {
        if (objectToMoveLeft) eye_direction_left = EyeDirection(*objectToMoveLeft);
        if (objectToMoveRight) eye_direction_right = EyeDirection(*objectToMoveRight);
    }
}

void EyeTargetSetter::MoveFocus(engine::GameObject& focus, Vec3 target, Quat& direction, bool& shouldMove) {
    const Vec3 p = focus.localPosition();
    // Time since start, not frame time: after the first 1 / speed seconds every move is done in
    // one frame, and procAnim's eye animators do the visible smoothing.
    const float k = std::clamp(engine::Time::time() * speed, 0.0f, 1.0f);
    // With speed 2, k is 0.5 at 0.25 s and the focus covers half the remaining way; from 0.5 s on,
    // k is 1 and it lands in a single step.
    const Vec3 moved = p + (target - p) * k;
    focus.SetLocalPosition(moved);
    direction = EyeDirection(focus);
    // Depth is not compared: the target's z was taken from the focus object, and CheckEyeTarget
    // changes only x and y.
    if (std::fabs(moved.x - target.x) < 0.001f && std::fabs(moved.y - target.y) < 0.001f) shouldMove = false;
}

void EyeTargetSetter::CheckEyeTarget() {
    isDirty = false;
    const auto left = FaceState::FocusGoalLeft();
    const auto right = FaceState::FocusGoalRight();
    // A missing goal leaves the previous target in force.
    if (left) {
        targetLeft.x = std::clamp((*left)[0], xClampMin, xClampMax);
        targetLeft.y = std::clamp((*left)[1], yClampMin, yClampMax);
    }
    if (right) {
        targetRight.x = std::clamp((*right)[0], xClampMin, xClampMax);
        targetRight.y = std::clamp((*right)[1], yClampMin, yClampMax);
    }
    if (objectToMoveLeft) {
        const Vec3 p = objectToMoveLeft->localPosition();
        // An exact comparison is enough here: a leftover below MoveFocus's tolerance merely
        // restarts a move, which ends again by itself.
        if (targetLeft.x != p.x || targetLeft.y != p.y) shouldMoveLeft = true;
    }
    if (objectToMoveRight) {
        const Vec3 p = objectToMoveRight->localPosition();
        if (targetRight.x != p.x || targetRight.y != p.y) shouldMoveRight = true;
    }
}

void EyeTargetSetter::CheckEyeBlink() {
    // A command is used up even when procAnim turns it down.
    if (FaceState::ManualBlinkLeft() > 0.01f) {
        if (procAnim) procAnim->ManualBlink(FaceState::ManualBlinkLeft(), false);
        FaceState::SetManualBlinkLeft(0);
    }
    if (FaceState::ManualBlinkRight() > 0.01f) {
        if (procAnim) procAnim->ManualBlink(FaceState::ManualBlinkRight(), true);
        FaceState::SetManualBlinkRight(0);
    }
}

void EyeTargetSetter::CheckRandomDarts() {
    const float now = engine::Time::time();
    // The next dart is scheduled from now and not from the missed time, so a long frame yields one
    // dart instead of a burst.
    if (!(now > nextDartRandomTime)) return;
    nextDartRandomTime = now + dartRandomInterval;
    // One roll picks the kind: from EYEDART_PERIOD[1] up a wide dart, below EYEDART_PERIOD[0]
    // none, and in between a small one. A roll without a dart uses up the interval too.
    const int r = engine::Random::Range(1, 100);
    float x, y;
    if (r >= EYEDART_PERIOD[1]) {
        x = engine::Random::Range(-0.08f, 0.08f);
        y = engine::Random::Range(-0.02f, 0.02f);
    } else if (r < EYEDART_PERIOD[0]) {
        return;  // the last dart stays
    } else {
        x = engine::Random::Range(-0.03f, 0.03f);
        y = engine::Random::Range(-0.03f, 0.03f);
    }
    // Left unnormalised: both eyes take the same small offset through the product.
    eye_darts = Quat{x, y, 0, 1};
    gameObject().SetRotation(eye_darts);
}

// The goals are zeroed in the store itself, so a later dirty pass does not bring the old ones
// back. The zeros still go through the clamps, so the eyes reach the centre only if the clamp
// ranges include 0.
void EyeTargetSetter::ResetTarget() {
    const auto left = FaceState::FocusGoalLeft();
    const auto right = FaceState::FocusGoalRight();
    if (left) {
        (*left)[0] = 0;
        (*left)[1] = 0;
        (*left)[2] = objectToMoveLeft ? objectToMoveLeft->localPosition().z : 0;
    }
    if (right) {
        (*right)[0] = 0;
        (*right)[1] = 0;
        (*right)[2] = objectToMoveRight ? objectToMoveRight->localPosition().z : 0;
    }
    CheckEyeTarget();
}

// These write to the store and set the mark like a real command, and since Update calls this first
// they are read in the same frame. A acts once per press, while B and N repeat their blink command
// for as long as they are held.
void EyeTargetSetter::DevelopmentShortcuts() {
    using engine::KeyCode;
    if (engine::Input::GetKeyDown(KeyCode::A)) {
        for (const auto& goal : {FaceState::FocusGoalLeft(), FaceState::FocusGoalRight()}) {
            const float x = engine::Random::Range(-6.0f, 6.0f);
            const float y = engine::Random::Range(-9.0f, 10.0f);
            if (goal) {
                (*goal)[0] = x;
                (*goal)[1] = y;
            }
        }
        isDirty = true;
    } else if (engine::Input::GetKey(KeyCode::B)) {
        FaceState::SetManualBlinkLeft(1);
        isDirty = true;
    } else if (engine::Input::GetKey(KeyCode::N)) {
        FaceState::SetManualBlinkRight(1);
        isDirty = true;
    }
}

}  // namespace Orbenix::Face
