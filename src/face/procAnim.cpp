/*
 * Drives a face rig by mixing sampled clips with procedural eye and lid motion. SetPose turns the
 * weights in FaceState::EmotionPoses into fade targets for the clips and decides whether an
 * animation takes the eyes and lids over, so it must be called after those weights change. Update
 * draws automatic blinks and advances the procedural weights; LateUpdate then writes the clip
 * weights and lays eye direction, blink progress and lid tilt over the pose it finds on the rig.
 * Blinks run as routines that write the lid progress LateUpdate reads.
 */
#include "face/procAnim.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "ble/FaceState.h"
#include "engine/Build.h"
#include "engine/GuiLabels.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/NumberText.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "face/EyeTargetSetter.h"
#include "face/FaceEmotionChanger.h"

namespace Orbenix::Face {

using BleCommunication::FaceState;
using engine::Quat;

// These tables of member pointers let a single Blink serve both sides. The entries must stay in
// the field order of EyeLids; several neighbours share a type, so swapping them would still
// compile. The open poses are static members, which is why Blink reads them without an object.
const procAnim::EyeLids procAnim::kRightLids{
    &procAnim::r_upperLid,           &procAnim::r_lowerLid,           &procAnim::r_lids_upper_close_pos,
    &procAnim::r_lids_lower_close_pos, &procAnim::r_lids_upper_open_pos, &procAnim::r_lids_lower_open_pos,
    &procAnim::r_lids_upper_blinkProg, &procAnim::r_lids_lower_blinkProg, &procAnim::anim_procWeightRight,
    &procAnim::IS_MANUALLY_BLINKING_RIGHT,
};
const procAnim::EyeLids procAnim::kLeftLids{
    &procAnim::l_upperLid,           &procAnim::l_lowerLid,           &procAnim::l_lids_upper_close_pos,
    &procAnim::l_lids_lower_close_pos, &procAnim::l_lids_upper_open_pos, &procAnim::l_lids_lower_open_pos,
    &procAnim::l_lids_upper_blinkProg, &procAnim::l_lids_lower_blinkProg, &procAnim::anim_procWeightLeft,
    &procAnim::IS_MANUALLY_BLINKING_LEFT,
};

namespace {
bool LabelShown() { return engine::Build::isDevelopment() || engine::Build::isDevelopmentHost(); }

void AppendWeight(std::string& text, float w) {
    char digits[32];
    const auto result = engine::WriteNumber(digits, digits + sizeof digits, w);  // shortest text that reads back as w
    text.append(digits, result.ptr);
}
}  // namespace

// A row's index in emots is also its index in clip_weights and states_. Row 0 has to remain the
// neutral face, because SetPose gives index 0 the weight nobody else takes.
procAnim::procAnim()
    : r_lids_upper_blinkProg(r_lids_upper_open_pos),
      r_lids_lower_blinkProg(r_lids_lower_open_pos),
      l_lids_upper_blinkProg(l_lids_upper_open_pos),
      l_lids_lower_blinkProg(l_lids_lower_open_pos) {
    // SetPose walks the rows in this order: poses are served before animations.
    emots = {
        {"default", FaceState::EMOTION_DEFAULT, 0, "pose", "loop"},
        {"pose_angry", FaceState::EMOTION_ANGRY, 0, "pose", "loop"},
        {"pose_happy", FaceState::EMOTION_HAPPY, 0, "pose", "loop"},
        {"pose_sad", FaceState::EMOTION_SAD, 0, "pose", "loop"},
        {"pose_tired", FaceState::EMOTION_TIRED, 0, "pose", "loop"},
        {"pose_surprise", FaceState::EMOTION_SURPRISE, 0, "pose", "loop"},
        {"pose_fear", FaceState::EMOTION_FEAR, 0, "pose", "loop"},
        {"pose_disgust", FaceState::EMOTION_DISGUST, 0, "pose", "loop"},
        {"anim_laugh", FaceState::EMOTION_LAUGH, 0, "anim", "loop"},
        {"anim_talk", FaceState::EMOTION_TALK, 0, "anim", "loop"},
        {"anim_happySurprise", FaceState::EMOTION_HAPPY_SURPRISED, 0, "anim", "loop"},
        {"anim_chockCry", FaceState::EMOTION_SHOCK_CRY, 0, "anim", "loop"},
        {"anim_rage", FaceState::EMOTION_RAGE, 0, "anim", "loop"},
        {"anim_sleep", FaceState::EMOTION_SLEEP, 0, "anim", "loop"},
    };
    for (std::size_t i = 0; i < kEmotionCount; ++i) clip_weights[i] = FAnim(i == 0 ? 1.0f : 0.0f, 1);
    // Reserved once, so that SetPose can clear and refill the label without allocating while the
    // text stays within this size.
    labelText.reserve(256);
}

// The result points into this component's own array and is null for an unknown label, so callers
// must test it and not keep it longer than the component.
FAnim* procAnim::clip_weight(std::string_view label) {
    for (std::size_t i = 0; i < emots.size() && i < kEmotionCount; ++i) {
        if (emots[i].Label == label) return &clip_weights[i];
    }
    return nullptr;
}

const FAnim* procAnim::clip_weight(std::string_view label) const {
    // The cast just reuses the search above, which changes nothing; the pointer goes back out as
    // const.
    return const_cast<procAnim*>(this)->clip_weight(label);
}

void procAnim::OnCloned(const engine::CloneMap& map) {
    objToFollow = map.MapAs(objToFollow);
    emotionChanger = map.MapAs(emotionChanger);
    for (engine::GameObject** node : {&anim_root, &r_eye, &l_eye, &r_upperLid, &r_lowerLid, &l_upperLid, &l_lowerLid}) {
        *node = map.MapAs(*node);
    }
    anim = map.MapAs(anim);
    // The copied states belong to the source's clip player. They stay null until BindClips looks
    // them up again, and LateUpdate skips null states.
    states_ = {};
    // The handles are dropped without being stopped, since they stand for blinks of the component
    // this one was copied from.
    blinkRoutines = {};
}

// ---- lifecycle -----------------------------------------------------------------------------

void procAnim::BindClips() {
    // A player set by the layout wins; the one on anim_root is just the fallback.
    if (!anim && anim_root) anim = anim_root->GetComponent<engine::ClipPlayer>();
    for (std::size_t i = 0; i < kEmotionCount; ++i) {
        const EmotionParameters& row = emots[i];
        engine::AnimationState* state = anim ? anim->GetState(row.Label) : nullptr;
        // A missing clip leaves a null state and the loop goes on, so one absent clip costs its
        // own emotion and not the rest.
        states_[i] = state;
        if (!state) {
            engine::Debug::LogError("procAnim: the face rig has no clip named " + row.Label);
            continue;
        }
        state->layer = 1;
        if (!row.IsAnimation()) {
            state->wrapMode = engine::WrapMode::Loop;
            state->speed = 0;  // a pose is held, not played
        } else {
            state->wrapMode = row.IsInfinite() ? engine::WrapMode::Loop : engine::WrapMode::ClampForever;
        }
    }
}

void procAnim::Awake() {
    blinkRoutines = {};
    // Must come before SetPose, which enables the states found here. The fades below are also
    // assigned first, because replacing them afterwards would throw away the targets SetPose has
    // set.
    BindClips();
    for (std::size_t i = 0; i < kEmotionCount; ++i) clip_weights[i] = FAnim(i == 0 ? 1.0f : 0.0f, 1);
    anim_procWeightLeft = FAnim(1, 2);
    anim_procWeightRight = FAnim(1, 2);
    eyeTargetProceduralWeight = FAnim(1, 1);
    // Both eyes start from the right eye's rest rotation, or from identity if there is no right
    // eye.
    const Quat eyeRest = r_eye ? r_eye->localRotation() : Quat::identity();
    anim_eyeDir_right = QAnim_eyes(eyeRest, 20);
    anim_eyeDir_left = QAnim_eyes(eyeRest, 20);
    SetPose();
}

void procAnim::OnEnable() {
    nextRandomTime = engine::Time::time();
    // A blink routine stopped before its last line leaves its flag set, and ManualBlink would then
    // refuse that side from there on.
    IS_MANUALLY_BLINKING_LEFT = false;
    IS_MANUALLY_BLINKING_RIGHT = false;
    SetPose();
}

// ---- emotion weights -----------------------------------------------------------------------

void procAnim::SetPose() {
    const bool development = engine::Build::isDevelopment();
    const bool label = LabelShown();
    if (development) engine::Debug::Log("Setting pose");
    // The flags and the countdown are worked out afresh on each call. HAS_FINISHED_ANIMATION
    // starts as true and falls to false below just when a countdown is still running.
    countdown.enable = false;
    IS_PLAYING_ANIMATION = false;
    HAS_FINISHED_ANIMATION = true;
    IS_REPEATING_ANIMATION = false;
    labelText.clear();

    float sum = 0;
    bool infinite = false;
    for (std::size_t i = 0; i < kEmotionCount; ++i) {
        const EmotionParameters& row = emots[i];
        FAnim& weight = clip_weights[i];
        // Has to be read before SetTarget changes the row's target. The value counts too, so a
        // clip that is still fading out is treated as active.
        const bool wasActive = weight.Target > 0.01f || weight.Value > 0.01f;
        // NaN fails every comparison below and so counts as 0.
        const float w = std::clamp(FaceState::EmotionPoses.Weight(row.BitToCheck), 0.0f, 1.0f);
        // Rows are taken in order while they fit into a total of 1, and one that doesn't fit is
        // dropped whole, not scaled down. With happy 0.7, sad 0.5 and laugh 0.3, happy is taken,
        // sad would make 1.2 and is dropped, and laugh still fits at 1.0. The extra 0.01 absorbs
        // rounding.
        if (w > 0.01f && sum + w <= 1.01f) {
            sum += w;
            if (label) {
                labelText += row.Label;
                labelText += '(';
                AppendWeight(labelText, w);
                labelText += "), ";
            }
            // LateUpdate switches faded clips off, so a clip must be switched on again here before
            // its weight can show.
            if (states_[i]) states_[i]->enabled = true;
            if (row.IsAnimation()) {
                IS_PLAYING_ANIMATION = true;
                if (wasActive) IS_REPEATING_ANIMATION = true;
            }
            if (row.IsInfinite()) infinite = true;
            weight.SetTarget(w);
        } else {
            if (row.IsAnimation() && wasActive) IS_REPEATING_ANIMATION = true;
            weight.SetTarget(0);
        }
    }
    // Whatever the accepted rows leave of a full weight goes to the neutral face.
    if (sum < 1) {
        if (states_[0]) states_[0]->enabled = true;
        // With happy at 0.2 as the sole request, the neutral face gets a target of 0.8.
        clip_weights[0].SetTarget(1 - sum);
    }

    if (IS_PLAYING_ANIMATION) {
        if (infinite) {
            if (development) engine::Debug::Log("Running Infinite Animation");
        } else {
            // Tested before SetCountdown touches the timer, so it tells whether an earlier
            // animation was still running.
            if (countdown.counting) HAS_FINISHED_ANIMATION = false;
            countdown.SetCountdown(4.5f);
        }
        // At weight 0 the blends in LateUpdate return the clip's own rotations, which leaves the
        // eyes and lids to the animation.
        anim_procWeightLeft.SetTarget(0);
        anim_procWeightRight.SetTarget(0);
        eyeTargetProceduralWeight.SetTarget(0);
        // A running animation that is only re-weighted keeps its place; anything else starts over.
        if ((!IS_REPEATING_ANIMATION || HAS_FINISHED_ANIMATION) && anim) anim->Rewind();
    } else {
        // The eyes go back to following the focus. The lid weights are not raised here; Blink does
        // that when it starts.
        eyeTargetProceduralWeight.SetTarget(1);
        nextRandomTime = engine::Time::time() + minRandomTime;
    }
}

// ---- frame ---------------------------------------------------------------------------------

void procAnim::Update() {
    if (engine::Build::isDevelopment()) DevelopmentShortcuts();
    CheckAutoBlink();
    // Evaluated once a frame and kept in fields, so that all of LateUpdate works with the same
    // values.
    PROC_ANIM_WEIGHT_LEFT = anim_procWeightLeft.EvalAndReturn();
    PROC_ANIM_WEIGHT_RIGHT = anim_procWeightRight.EvalAndReturn();
    PROC_EYE_TARGET_WEIGHT = eyeTargetProceduralWeight.EvalAndReturn();
}

void procAnim::LateUpdate() {
    // Weights written now reach the rig at the next sampling.
    for (std::size_t i = 0; i < kEmotionCount; ++i) {
        // Evaluated before the null test, so the fade moves on even for an emotion without a clip.
        const float w = clip_weights[i].EvalAndReturn();
        engine::AnimationState* state = states_[i];
        if (!state) continue;
        state->weight = w;
        // Both tests are needed: a clip that has just been enabled may have a weight of 0.005 and
        // a target of 0.5, and going by the weight alone would switch it off before it could fade
        // in.
        if (state->enabled && state->weight <= 0.01f && clip_weights[i].Target < 0.01f) state->enabled = false;
    }

    if (countdown.enable) {
        countdown.Eval();
        if (!countdown.counting && countdown.enable) {
            if (objToFollow) objToFollow->ResetTarget();
            // The animation weights must be cleared before SetPose reads them, or the finished
            // animation would be chosen again. SetPose also clears countdown.enable, which keeps
            // this block from running again on the next frame.
            FaceState::ResetAnimationWeights();
            SetPose();
            if (emotionChanger) emotionChanger->CopyState();
        }
    }

    // Without a focus component the eyes keep their last goals, at first the rest rotation from
    // Awake.
    if (objToFollow) {
        anim_eyeDir_left.SetTarget(objToFollow->EyeTargetLeft());
        anim_eyeDir_right.SetTarget(objToFollow->EyeTargetRight());
    }
    anim_eyeDir_left.Eval();
    anim_eyeDir_right.Eval();

    // The opposite signs turn the two eyes in opposite directions about y. The factor with w = 1
    // is not of unit length, but the Nlerp below normalises its result.
    r_eye_procAnim = anim_eyeDir_right.Value * Quat{0, -eye_conv, 0, 1};
    l_eye_procAnim = anim_eyeDir_left.Value * Quat{0, eye_conv, 0, 1};
    // Mixes from the rotation now on the eye: weight 0 leaves it as the clip has it, weight 1
    // gives the procedural direction.
    if (r_eye) r_eye->SetLocalRotation(engine::Nlerp(r_eye->localRotation(), r_eye_procAnim, PROC_EYE_TARGET_WEIGHT));
    if (l_eye) l_eye->SetLocalRotation(engine::Nlerp(l_eye->localRotation(), l_eye_procAnim, PROC_EYE_TARGET_WEIGHT));

    // The lid part needs all four lids; the eyes are already done at this point, so a rig without
    // lids still looks around.
    if (!r_upperLid || !r_lowerLid || !l_upperLid || !l_lowerLid) return;
    // Taken before the lids are written at the end of this method. Blink opens toward these poses,
    // and reading them after the writes would mix the blink and the tilt into the pose it should
    // return to.
    l_lids_upper_open_pos = l_upperLid->localRotation();
    l_lids_lower_open_pos = l_lowerLid->localRotation();
    r_lids_upper_open_pos = r_upperLid->localRotation();
    r_lids_lower_open_pos = r_lowerLid->localRotation();

    // While a side's weight fades out after a blink, its progress follows the clip pose, so the
    // lid settles on the pose instead of swinging back toward where the blink left it.
    if (PROC_ANIM_WEIGHT_LEFT < 1 && anim_procWeightLeft.Target < 1) {
        l_lids_upper_blinkProg = l_upperLid->localRotation();
        l_lids_lower_blinkProg = l_lowerLid->localRotation();
    }
    if (PROC_ANIM_WEIGHT_RIGHT < 1 && anim_procWeightRight.Target < 1) {
        r_lids_upper_blinkProg = r_upperLid->localRotation();
        r_lids_lower_blinkProg = r_lowerLid->localRotation();
    }

    // The lids tilt a little with the focus component's node.
    const engine::Vec3 focus = objToFollow ? objToFollow->gameObject().localPosition() : engine::Vec3::forward();
    // A focus straight ahead gives an x of 0 and so no tilt.
    const float x = engine::Inverse(engine::LookRotation(focus)).x;
    eye_x_new = Quat{x / 3, 0, 0, 1};
    // The tilt closes a share of the remaining difference per frame, a third of it at 60 frames a
    // second (20 / 60), so the lids trail the focus smoothly.
    eye_x = engine::Slerp(eye_x, eye_x_new, engine::Time::deltaTime() * 20);

    // The tilt is part of the procedural pose alone, so it shows in proportion to the side's
    // weight and not at all at weight 0.
    r_upperLid_procAnim = r_lids_upper_blinkProg * eye_x;
    r_lowerLid_procAnim = r_lids_lower_blinkProg * eye_x;
    l_upperLid_procAnim = l_lids_upper_blinkProg * eye_x;
    l_lowerLid_procAnim = l_lids_lower_blinkProg * eye_x;

    r_upperLid->SetLocalRotation(engine::Nlerp(r_lids_upper_open_pos, r_upperLid_procAnim, PROC_ANIM_WEIGHT_RIGHT));
    r_lowerLid->SetLocalRotation(engine::Nlerp(r_lids_lower_open_pos, r_lowerLid_procAnim, PROC_ANIM_WEIGHT_RIGHT));
    l_upperLid->SetLocalRotation(engine::Nlerp(l_lids_upper_open_pos, l_upperLid_procAnim, PROC_ANIM_WEIGHT_LEFT));
    l_lowerLid->SetLocalRotation(engine::Nlerp(l_lids_lower_open_pos, l_lowerLid_procAnim, PROC_ANIM_WEIGHT_LEFT));
}

// ---- blinking ------------------------------------------------------------------------------

void procAnim::CheckAutoBlink() {
    const float now = engine::Time::time();
    if (!(now > nextRandomTime)) return;
    // The next draw is booked before the checks below, so a draw that is refused or lost also
    // waits the full minRandomTime and is not repeated on the next frame.
    nextRandomTime = now + minRandomTime;
    if (IS_PLAYING_ANIMATION || IS_MANUALLY_BLINKING_LEFT || IS_MANUALLY_BLINKING_RIGHT) return;
    const int r = engine::Random::Range(0, 100);
    currentBlinkRandomVal = r;
    // The two limits split the draw into three bands: below the first there is no blink, from the
    // first up to the second a slow one, and from the second on a quick one.
    if (r < AUTOBLINK_PERIOD[0]) return;
    // A side's old blink must be stopped before a new one starts, as two routines would write the
    // same lid progress in turn.
    StopRoutine(blinkRoutines[0]);
    StopRoutine(blinkRoutines[1]);
    const bool quick = r >= AUTOBLINK_PERIOD[1];
    // A quick blink takes about 0.28 + 0.22 = 0.5 seconds, a slow one about 0.4 + 0.8 = 1.2.
    const float closing = quick ? 0.28f : 0.4f;
    const float opening = quick ? 0.22f : 0.8f;
    // Slot 0 is the right side and slot 1 the left, the same order ManualBlink uses. The false
    // means these blinks leave the manual flags alone.
    blinkRoutines[0] = StartRoutine(BlinkRight(closing, opening, false));
    blinkRoutines[1] = StartRoutine(BlinkLeft(closing, opening, false));
}

void procAnim::ManualBlink(float duration, bool isRight) {
    if (IS_PLAYING_ANIMATION) return;
    bool& blinking = isRight ? IS_MANUALLY_BLINKING_RIGHT : IS_MANUALLY_BLINKING_LEFT;
    if (blinking) return;  // a running manual blink is never cut short or stretched
    // Puts the next automatic draw minRandomTime after this blink's planned end.
    nextRandomTime = engine::Time::time() + duration + minRandomTime;
    engine::RoutineHandle& slot = blinkRoutines[isRight ? 0 : 1];
    // This can only be an automatic blink, since a manual one has returned above. The other side's
    // blink carries on.
    StopRoutine(slot);
    const float half = duration * 0.5f;
    // Blink clears this flag at its end because shouldReset is true; until then further calls for
    // this side and automatic blinks are turned away.
    blinking = true;
    slot = StartRoutine(isRight ? BlinkRight(half, half, true) : BlinkLeft(half, half, true));
}

engine::Routine procAnim::BlinkRight(float closingTime, float openingTime, bool shouldReset) {
    return Blink(kRightLids, closingTime, openingTime, shouldReset);
}

engine::Routine procAnim::BlinkLeft(float closingTime, float openingTime, bool shouldReset) {
    return Blink(kLeftLids, closingTime, openingTime, shouldReset);
}

// The table is held by reference while the routine is suspended, so it must outlive the blink;
// BlinkRight and BlinkLeft pass static ones.
engine::Routine procAnim::Blink(const EyeLids& lids, float closingTime, float openingTime, bool shouldReset) {
    co_await engine::NextFrame{};
    (this->*lids.weight).SetTarget(1);
    // These refer to the component's own fields, so LateUpdate sees each step the routine makes.
    Quat& upper = this->*lids.upperProg;
    Quat& lower = this->*lids.lowerProg;
    engine::GameObject* upperLid = this->*lids.upperLid;
    engine::GameObject* lowerLid = this->*lids.lowerLid;
    // Starts from where the lid is now, so the blink begins without a jump.
    if (upperLid) upper = upperLid->localRotation();
    if (lowerLid) lower = lowerLid->localRotation();

    // Each step closes a share of what is left, so the lid moves fast at first and settles.
    float t = 0;
    while (t <= closingTime) {
        // With a closingTime of 0.4, f is 0 on the first pass and 0.5 at t = 0.1, when the lid
        // covers half of the way still left.
        const float f = std::sqrt(t / closingTime);
        upper = engine::Slerp(upper, this->*lids.upperClose, f);
        lower = engine::Slerp(lower, this->*lids.lowerClose, f);
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
    }
    t = 0;
    while (t <= openingTime) {
        const float f = std::sqrt(t / openingTime);
        // The open pose is read again on each pass, and LateUpdate refreshes it every frame, so a
        // blink that spans a change of emotion opens toward the new pose.
        upper = engine::Slerp(upper, *lids.upperOpen, f);
        lower = engine::Slerp(lower, *lids.lowerOpen, f);
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
    }
    (this->*lids.weight).SetTarget(0);
    if (shouldReset) this->*lids.manualFlag = false;
}

bool procAnim::IsBitActive(int i, int position) {
    const auto bits = static_cast<std::uint32_t>(i);
    // The mask keeps the shift within 0 to 31, where it is defined; position 33 therefore tests
    // bit 1. Working on unsigned bits makes -1 report each position as active.
    return ((bits >> (static_cast<unsigned>(position) & 31u)) & 1u) != 0;
}

// The cast is required because std::popcount accepts unsigned types only; 5 gives 2 and -1 gives
// 32.
int procAnim::NumberOfActiveBits(int i) { return std::popcount(static_cast<std::uint32_t>(i)); }

// ---- development ---------------------------------------------------------------------------

void procAnim::SetWeightsAndPose(std::initializer_list<std::pair<std::uint8_t, float>> weights) {
    // Old weights are cleared first, since they would otherwise take up part of the total of 1
    // that SetPose hands out.
    FaceState::ResetWeights();
    for (const auto& [key, weight] : weights) FaceState::EmotionPoses.SetWeight(key, weight);
    SetPose();
}

void procAnim::DevelopmentShortcuts() {
    using engine::KeyCode;
    using engine::Input::GetKeyDown;
    // The chain handles one key per frame; when several go down together, the first in this order
    // wins.
    if (GetKeyDown(KeyCode::Q)) {
        SetWeightsAndPose({{FaceState::EMOTION_SAD, 0.5f}, {FaceState::EMOTION_TIRED, 0.5f}});
    } else if (GetKeyDown(KeyCode::P)) {
        StartRoutine(DebugTest());
    } else if (GetKeyDown(KeyCode::W)) {
        SetWeightsAndPose({{FaceState::EMOTION_LAUGH, 0.5f}, {FaceState::EMOTION_RAGE, 0.5f}});
    } else if (GetKeyDown(KeyCode::E)) {
        SetWeightsAndPose({{FaceState::EMOTION_LAUGH, 0.5f}, {FaceState::EMOTION_TIRED, 0.5f}});
    } else if (GetKeyDown(KeyCode::R)) {
        SetWeightsAndPose({{FaceState::EMOTION_HAPPY, 0.5f}, {FaceState::EMOTION_ANGRY, 0.5f}});
    } else if (GetKeyDown(KeyCode::T)) {
        SetWeightsAndPose(
            {{FaceState::EMOTION_HAPPY, 0.2f}, {FaceState::EMOTION_ANGRY, 0.2f}, {FaceState::EMOTION_SAD, 0.6f}});
    } else if (GetKeyDown(KeyCode::Y)) {
        SetWeightsAndPose({{FaceState::EMOTION_HAPPY, 0.2f}});
    } else if (GetKeyDown(KeyCode::S)) {
        SetWeightsAndPose({{FaceState::EMOTION_LAUGH, 1.0f}});
    } else if (GetKeyDown(KeyCode::L) && r_upperLid && r_lowerLid && l_upperLid && l_lowerLid) {
        engine::Debug::Log("Print lid rotations:\nstatic Quaternion r_upperLid: " + quatAsString(r_upperLid->localRotation()) +
                           ";\nstatic Quaternion r_lowerLid: " + quatAsString(r_lowerLid->localRotation()) +
                           ";\nstatic Quaternion l_upperLid: " + quatAsString(l_upperLid->localRotation()) +
                           ";\nstatic Quaternion l_lowerLid: " + quatAsString(l_lowerLid->localRotation()) + ";");
    }
}

engine::Routine procAnim::DebugTest() {
    if (!engine::Build::isDevelopment()) co_return;
    SetWeightsAndPose({{FaceState::EMOTION_RAGE, 1.0f}});
    co_await engine::WaitForSeconds{1.0f};
    FaceState::ResetWeights();
    // Fades from angry to sleep in steps of 0.05, with the two weights adding up to 1 so both fit.
    // Should p end slightly above 1, SetPose clamps what it reads and treats the negative 1 - p as
    // 0.
    for (float p = 0.05f; !(p > 1.05f); p += 0.05f) {
        FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_SLEEP, p);
        FaceState::EmotionPoses.SetWeight(FaceState::EMOTION_ANGRY, 1 - p);
        SetPose();
        co_await engine::WaitForSeconds{0.2f};
    }
}

std::string procAnim::quatAsString(Quat rotation) {
    char text[128];
    // The f after each number makes the printed values usable as float literals.
    std::snprintf(text, sizeof text, "(%.12ff, %.12ff, %.12ff, %.12ff)", static_cast<double>(rotation.x),
                  static_cast<double>(rotation.y), static_cast<double>(rotation.z), static_cast<double>(rotation.w));
    return text;
}

void procAnim::OnGUI() {
    if (!engine::Build::isDevelopment() && !engine::Build::isDevelopmentHost()) return;
    // Centres the 300 wide label: a width of 1081 gives 540 - 150 = 390.
    const int left = engine::Screen::width() / 2 - 150;  // a whole pixel, also for an odd width
    engine::GUI::Label(static_cast<float>(left), static_cast<float>(engine::Screen::height() - 30), 300, 20, labelText,
                       engine::ui::TextAnchor::UpperCenter);
}

}  // namespace Orbenix::Face
