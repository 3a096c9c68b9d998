#pragma once
// The face screen's central animator. It turns the store's emotion weights into eased clip
// weights, times emotion animations, blinks the eyes, and late in every frame lays the eye-focus
// directions and the blink over the pose the clips left on the rig.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ClipPlayer.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "face/Countdown.h"
#include "face/EmotionParameters.h"
#include "face/FAnim.h"
#include "face/QAnim_eyes.h"

namespace Orbenix::Face {

class EyeTargetSetter;
class FaceEmotionChanger;

class procAnim : public engine::Component {
public:
    using Countdown = ::Orbenix::Face::Countdown;
    static constexpr std::size_t kEmotionCount = 14;

    procAnim();

    // Layout.
    EyeTargetSetter* objToFollow = nullptr;
    FaceEmotionChanger* emotionChanger = nullptr;

    std::array<int, 2> AUTOBLINK_PERIOD{65, 85};  // draw 0-99: below [0] none, below [1] slow, else quick
    float PROC_ANIM_WEIGHT_LEFT = 1;   // this frame's share of the procedural lid rotation over the clip pose
    float PROC_ANIM_WEIGHT_RIGHT = 1;
    float PROC_EYE_TARGET_WEIGHT = 1;  // this frame's share of the focus direction over the clip pose
    bool IS_PLAYING_ANIMATION = false;
    bool HAS_FINISHED_ANIMATION = false;
    bool IS_REPEATING_ANIMATION = false;
    bool IS_MANUALLY_BLINKING_LEFT = false;
    bool IS_MANUALLY_BLINKING_RIGHT = false;

    // Layout: the rig.
    engine::GameObject* anim_root = nullptr;
    engine::GameObject* r_eye = nullptr;
    engine::GameObject* l_eye = nullptr;
    engine::GameObject* r_upperLid = nullptr;
    engine::GameObject* r_lowerLid = nullptr;
    engine::GameObject* l_upperLid = nullptr;
    engine::GameObject* l_lowerLid = nullptr;
    engine::ClipPlayer* anim = nullptr;  // taken from anim_root at wake when not set

    static inline float eye_conv = 0;  // convergence of the two eyes, shared by every face

    engine::Quat r_lids_upper_close_pos{-0.4226183f, 0, 0, 0.9063079f};
    engine::Quat r_lids_lower_close_pos{0.276406f, 7.451e-9f, 1.863e-9f, 0.961041f};
    engine::Quat l_lids_upper_close_pos{-0.4226183f, 0, 0, 0.9063079f};
    engine::Quat l_lids_lower_close_pos{0.276406f, 7.451e-9f, 1.863e-9f, 0.961041f};
    // The lids' clip pose of the last late frame: where a blink reopens to. Shared by every face.
    static inline engine::Quat r_lids_upper_open_pos{0.135096f, 0, 0, 0.9908325f};
    static inline engine::Quat r_lids_lower_open_pos{0, 0, 0, 1};
    static inline engine::Quat l_lids_upper_open_pos{0.137826f, 0, 0, 0.9904565f};
    static inline engine::Quat l_lids_lower_open_pos{0, 0, 0, 1};

    engine::Quat r_lids_upper_blinkProg, r_lids_lower_blinkProg, l_lids_upper_blinkProg, l_lids_lower_blinkProg;
    engine::Quat r_eye_procAnim, l_eye_procAnim;
    engine::Quat r_upperLid_procAnim, r_lowerLid_procAnim, l_upperLid_procAnim, l_lowerLid_procAnim;
    engine::Quat eye_x_new, eye_x = engine::Quat::identity();

    FAnim anim_procWeightLeft{1, 2};
    FAnim anim_procWeightRight{1, 2};
    FAnim eyeTargetProceduralWeight{1, 1};
    QAnim_eyes anim_eyeDir_left{engine::Quat::identity(), 20};
    QAnim_eyes anim_eyeDir_right{engine::Quat::identity(), 20};

    // One eased weight per row of emots, in the same order.
    std::array<FAnim, kEmotionCount> clip_weights;
    FAnim* clip_weight(std::string_view label);  // by clip name; nullptr for none
    const FAnim* clip_weight(std::string_view label) const;

    Countdown countdown;
    std::array<engine::RoutineHandle, 2> blinkRoutines{};  // [0] right eye, [1] left eye
    float nextRandomTime = 0;
    float minRandomTime = 1;
    int currentBlinkRandomVal = 0;

    std::vector<EmotionParameters> emots;
    // The development label: rows accepted by the last SetPose. Kept in development builds and on
    // the development host only; nothing draws it yet.
    std::string labelText;

    void SetPose();
    void ManualBlink(float duration, bool isRight);
    void CheckAutoBlink();
    engine::Routine BlinkRight(float closingTime, float openingTime, bool shouldReset);
    engine::Routine BlinkLeft(float closingTime, float openingTime, bool shouldReset);
    engine::Routine DebugTest();

    static std::string quatAsString(engine::Quat rotation);
    static bool IsBitActive(int i, int position);
    static int NumberOfActiveBits(int i);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;
    void OnGUI() override;  // the development label
    void OnCloned(const engine::CloneMap& map) override;

private:
    // What a blink of one eye touches; the two eyes differ only in these.
    struct EyeLids {
        engine::GameObject* procAnim::*upperLid;
        engine::GameObject* procAnim::*lowerLid;
        engine::Quat procAnim::*upperClose;
        engine::Quat procAnim::*lowerClose;
        engine::Quat* upperOpen;
        engine::Quat* lowerOpen;
        engine::Quat procAnim::*upperProg;
        engine::Quat procAnim::*lowerProg;
        FAnim procAnim::*weight;
        bool procAnim::*manualFlag;
    };
    static const EyeLids kRightLids;
    static const EyeLids kLeftLids;

    engine::Routine Blink(const EyeLids& lids, float closingTime, float openingTime, bool shouldReset);
    void BindClips();
    void DevelopmentShortcuts();
    void SetWeightsAndPose(std::initializer_list<std::pair<std::uint8_t, float>> weights);

    std::array<engine::AnimationState*, kEmotionCount> states_{};  // clip of each row, bound at wake
};

}  // namespace Orbenix::Face
