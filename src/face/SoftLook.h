#pragma once
// A self-contained controller for a pair of eyes and their lids, without the link: from its own
// random timers it blinks, darts and shifts the gaze, turns the eyeballs toward the gaze every
// frame, lets the lid aims follow at reduced strength, and can switch the lids' open pose to one
// of five emotions.

#include <cstdint>
#include <functional>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace Orbenix::Face {

class SoftLook : public engine::Component {
public:
    using Quat = engine::Quat;

    // Layout.
    engine::GameObject* r_upperLid = nullptr;  // lids: local rotation
    engine::GameObject* r_lowerLid = nullptr;
    engine::GameObject* r_lidAim = nullptr;    // aims and the left eyeball: world rotation
    engine::GameObject* l_upperLid = nullptr;
    engine::GameObject* l_lowerLid = nullptr;
    engine::GameObject* l_eyeball = nullptr;
    engine::GameObject* l_lidAim = nullptr;

    int AUTOBLINK_FREQ = 100;  // exclusive upper bounds of the draws; a draw of 1 acts
    int EYEDART_FREQ = 25;
    int LOOKDIR_FREQ = 25;
    Quat zero_rotation = Quat::identity();
    Quat soft_target = Quat::identity();
    Quat eye_target = Quat::identity();
    Quat eye_darts = Quat::identity();
    Quat eye_direction = Quat::identity();
    Quat lids_upper_close_pos{0.1f, 0, 0, 1};
    Quat lids_lower_close_pos{0.1f, 0, 0, 1};
    // The active emotion's open pose.
    Quat r_lids_upper_open_pos{-0.6f, 0, 0, 1};
    Quat r_lids_lower_open_pos{0.6f, 0, 0, 1};
    Quat l_lids_upper_open_pos{-0.6f, 0, 0, 1};
    Quat l_lids_lower_open_pos{0.6f, 0, 0, 1};

    // The five poses; several are not unit length and are kept as they are.
    Quat r_lids_upper_open_default{-0.6f, 0, 0, 1};
    Quat r_lids_lower_open_default{0.6f, 0, 0, 1};
    Quat l_lids_upper_open_default{-0.6f, 0, 0, 1};
    Quat l_lids_lower_open_default{0.6f, 0, 0, 1};
    Quat r_lids_upper_sad{-0.4277939f, -0.1278813f, -0.184701f, 0.8755138f};
    Quat r_lids_lower_sad{0.6535456f, 0, 0, 0.7568872f};
    Quat l_lids_upper_sad{-0.4277939f, 0.1278813f, 0.184701f, 0.8755138f};
    Quat l_lids_lower_sad{0.6535456f, 0, 0, 0.7568872f};
    Quat r_lids_upper_happy{-0.6f, 0, 0, 1};
    Quat r_lids_lower_happy{0.2f, -0.1f, 0.1f, 1};
    Quat l_lids_upper_happy{-0.6f, 0, 0, 1};
    Quat l_lids_lower_happy{0.2f, 0.1f, -0.1f, 1};
    Quat r_lids_upper_angry{-0.1f, 0, 0.2f, 1};
    Quat r_lids_lower_angry{0.5271412f, 0, 0, 0.8497778f};
    Quat l_lids_upper_angry{-0.1f, 0, -0.2f, 1};
    Quat l_lids_lower_angry{0.5271412f, 0, 0, 0.8497778f};
    Quat r_lids_upper_tired{-0.1031667f, 0.003616586f, -0.02454098f, 0.9943548f};
    Quat r_lids_lower_tired{0.6311826f, 0, 0, 0.7756343f};
    Quat l_lids_upper_tired{-0.06311444f, 0.001304243f, 0.04281856f, 0.9970865f};
    Quat l_lids_lower_tired{0.6f, 0, 0, 0.8f};

    std::uint8_t face_id = 0;  // next pose of auto_emotion
    float currentLerpTime = 0;
    float lerpTime = 2;

    void set_emotion(std::uint8_t emotion_id);
    void auto_emotion();
    engine::Routine blink();
    engine::Routine auto_blink();
    engine::Routine eyedarts(std::function<void(Quat)> callback);
    engine::Routine look_direction(std::function<void(Quat)> callback);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void SetOpenPose(Quat rUpper, Quat rLower, Quat lUpper, Quat lLower);
    void StepLidsToward(float upperT, float lowerT);  // from where they are toward closed
    void RestartBlink();
};

}  // namespace Orbenix::Face
