#pragma once
// Turns the dongle's eye focus goals into the two eye directions procAnim eases the eyes toward,
// adds small random darts, and hands the dongle's manual blinks on to procAnim.

#include <array>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace Orbenix::Face {

class procAnim;

class EyeTargetSetter : public engine::Component {
public:
    // Layout.
    engine::GameObject* objectToMoveLeft = nullptr;   // their local positions are the focus points
    engine::GameObject* objectToMoveRight = nullptr;
    Orbenix::Face::procAnim* procAnim = nullptr;
    float xClampMin = -6, xClampMax = 6, yClampMin = -10, yClampMax = 10;
    float speed = 1;

    bool shouldMoveLeft = false;
    bool shouldMoveRight = false;
    float nextDartRandomTime = 0;
    float dartRandomInterval = 1;
    std::array<int, 2> EYEDART_PERIOD{60, 99};  // draw 1-99: below [0] none, from [1] a large dart
    engine::Quat eye_darts = engine::Quat::identity();
    engine::Quat eye_direction_left = engine::Quat::identity();
    engine::Quat eye_direction_right = engine::Quat::identity();
    engine::Vec3 targetLeft, targetRight;
    bool isDirty = false;

    engine::Quat EyeTargetLeft() const { return eye_darts * eye_direction_left; }
    engine::Quat EyeTargetRight() const { return eye_darts * eye_direction_right; }

    void ResetTarget();
    void MarkDirty() { isDirty = true; }
    void CheckEyeTarget();
    void CheckEyeBlink();
    void CheckRandomDarts();

    // The direction an eye takes to look at a focus point given in its local frame.
    static engine::Quat EyeDirection(const engine::GameObject& focus);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override { instructionsChange.Reset(); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    void DevelopmentShortcuts();
    void MoveFocus(engine::GameObject& focus, engine::Vec3 target, engine::Quat& direction, bool& shouldMove);

    engine::Subscription instructionsChange;
};

}  // namespace Orbenix::Face
