#pragma once
// Moves each eye's highlight a little with the eye's turn from rest, late in the frame, after the
// eyes have been posed.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

class AttrConnections : public engine::Component {
public:
    // Layout.
    engine::GameObject* r_eye = nullptr;
    engine::GameObject* l_eye = nullptr;
    engine::GameObject* r_eyeHighlight = nullptr;  // moved by local position
    engine::GameObject* l_eyeHighlight = nullptr;

    engine::Quat r_eye_zeroPos = engine::Quat::identity();
    engine::Quat l_eye_zeroPos = engine::Quat::identity();
    engine::Vec3 r_eyeHighlight_zeroPos{-0.003828363f, 0.0072f, -0.019f};
    engine::Vec3 l_eyeHighlight_zeroPos{-0.001f, 0.0075f, -0.019f};

    // The highlight's place for an eye turned by eyeRotation from zeroRotation.
    static engine::Vec3 HighlightPosition(engine::Quat zeroRotation, engine::Quat eyeRotation, engine::Vec3 zero);

protected:
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;
};
