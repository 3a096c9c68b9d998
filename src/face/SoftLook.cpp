/*
 * Drives a pair of eyes with routines that run side by side: one draws small darts, one draws
 * wider look directions, one starts blinks at random and one plays a blink. The dart and look
 * routines only store rotations; Update combines them each frame and eases the eyes and lid aims
 * toward the result. The lids' own local rotations change only in the blink, so an emotion change
 * stores new open poses and restarts it, and the lids close and then open into the new expression.
 */
#include "face/SoftLook.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/Build.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"

namespace Orbenix::Face {

using engine::Quat;

namespace {
void DevLog(std::string_view message) {
    if (engine::Build::isDevelopment()) engine::Debug::Log(message);
}

// Covers 40% of the remaining turn per call, then adds the offset. The next call starts from a
// rotation that already holds the offset, so it builds up: with a still target, a small offset
// settles at about 1 / 0.4 = 2.5 times its size.
void TurnToward(engine::GameObject& object, Quat target, Quat offset) {
    const Quat r = engine::Nlerp(object.rotation(), target, 0.4f);
    object.SetRotation(r * offset);
}
}  // namespace

void SoftLook::OnCloned(const engine::CloneMap& map) {
    for (engine::GameObject** node : {&r_upperLid, &r_lowerLid, &r_lidAim, &l_upperLid, &l_lowerLid, &l_eyeball, &l_lidAim}) {
        *node = map.MapAs(*node);
    }
}

void SoftLook::OnEnable() {
    // Started under a name so that RestartBlink can stop this one routine and leave the others
    // running.
    StartRoutine("blink", blink());
    StartRoutine("auto_blink", auto_blink());
    StartRoutine(eyedarts([this](Quat q) { eye_darts = q; }));
    StartRoutine(look_direction([this](Quat q) { eye_direction = q; }));
}

void SoftLook::OnDisable() {
    // Enabling starts the routines afresh; without this a disable and enable would run two of each.
    StopAllRoutines();
}

void SoftLook::Update() {
    eye_target = eye_direction * eye_darts;
    // The two eyes carry a small fixed turn about y, of opposite sign.
    TurnToward(gameObject(), eye_target, Quat{0, -0.02f, 0, 1});
    if (l_eyeball) TurnToward(*l_eyeball, eye_target, Quat{0, 0.02f, 0, 1});
    // The lid aims take the full x turn but only 0.4 of the y turn, so y = 0.1 becomes 0.04. The z
    // part is left out, so the eyes' roll does not reach them.
    soft_target = engine::Slerp(zero_rotation, Quat{eye_target.x, eye_target.y * 0.4f, 0, 1}, 0.7f);
    if (r_lidAim) r_lidAim->SetRotation(engine::Slerp(r_lidAim->rotation(), soft_target, 0.25f));
    if (l_lidAim) l_lidAim->SetRotation(engine::Slerp(l_lidAim->rotation(), soft_target, 0.25f));
}

// Each step starts from the lid's present rotation, so a blink that interrupts another goes on
// from there without a jump. Both eyes share the closed poses; missing lids are skipped.
void SoftLook::StepLidsToward(float upperT, float lowerT) {
    for (auto [lid, close, t] : {std::tuple{r_upperLid, lids_upper_close_pos, upperT},
                                 std::tuple{r_lowerLid, lids_lower_close_pos, lowerT},
                                 std::tuple{l_upperLid, lids_upper_close_pos, upperT},
                                 std::tuple{l_lowerLid, lids_lower_close_pos, lowerT}}) {
        if (lid) lid->SetLocalRotation(engine::Slerp(lid->localRotation(), close, t));
    }
}

// Each closing step takes a share of what is left: the upper lid is 0.1 closed, then 0.1 + 0.9 *
// 0.4 = 0.46, then fully; the lower lid lags at 0.02, then 0.216, then fully.
engine::Routine SoftLook::blink() {
    StepLidsToward(0.1f, 0.02f);
    co_await engine::WaitForSeconds{0.04f};
    StepLidsToward(0.4f, 0.2f);
    co_await engine::WaitForSeconds{0.01f};
    StepLidsToward(1, 1);
    co_await engine::WaitForSeconds{0.1f};
    currentLerpTime = 0;
    while (currentLerpTime <= lerpTime) {
        const float p = currentLerpTime / lerpTime;
        // The square root of the sine puts most of the opening early: at p = 0.5 it gives 0.84,
        // which the next line turns into about 0.97 open.
        float e = std::sqrt(std::sin(p * std::numbers::pi_v<float> * 0.5f));
        e = e * e * e * (e * (6 * e - 15) + 10);  // smoother-step: no jolt at either end
        if (r_upperLid) r_upperLid->SetLocalRotation(engine::Slerp(lids_upper_close_pos, r_lids_upper_open_pos, e));
        if (r_lowerLid) r_lowerLid->SetLocalRotation(engine::Slerp(lids_lower_close_pos, r_lids_lower_open_pos, e));
        if (l_upperLid) l_upperLid->SetLocalRotation(engine::Slerp(lids_upper_close_pos, l_lids_upper_open_pos, e));
        if (l_lowerLid) l_lowerLid->SetLocalRotation(engine::Slerp(lids_lower_close_pos, l_lids_lower_open_pos, e));
        co_await engine::WaitForSeconds{0.01f};
        // Progress counts passes, not elapsed time, so changing the wait above also changes how
        // long the lids take to open.
        currentLerpTime += 0.05f;
    }
}

void SoftLook::RestartBlink() {
    StopRoutine("blink");
    StartRoutine("blink", blink());
}

engine::Routine SoftLook::auto_blink() {
    for (;;) {
        if (engine::Random::Range(1, AUTOBLINK_FREQ) == 1) {
            RestartBlink();
            // Together with the wait below, this leaves 0.4 s after a started blink before the
            // next draw.
            co_await engine::WaitForSeconds{0.3f};
        }
        co_await engine::WaitForSeconds{0.1f};
    }
}

engine::Routine SoftLook::eyedarts(std::function<void(Quat)> callback) {
    constexpr float r_max = 0.01f, r_min = -0.01f;
    for (;;) {
        if (engine::Random::Range(1, EYEDART_FREQ) == 1) {
            const float x = engine::Random::Range(r_min, r_max);
            const float y = engine::Random::Range(r_min, r_max);
            // Called only on a hit, so a dart holds until the next one. A component of 0.01 beside
            // w = 1 is a turn of about 1.1 degrees.
            callback(Quat{x, y, 0, 1});
        }
        co_await engine::WaitForSeconds{0.01f};
    }
}

engine::Routine SoftLook::look_direction(std::function<void(Quat)> callback) {
    constexpr float r_max = 0.1f, r_min = -0.1f;
    for (;;) {
        if (engine::Random::Range(1, LOOKDIR_FREQ) == 1) {
            const float x = engine::Random::Range(r_min, r_max);
            const float y = engine::Random::Range(r_min, r_max);
            // Ten times the dart range: 0.1 beside w = 1 turns the eyes by about 11 degrees.
            callback(Quat{x, y, 0, 1});
        }
        co_await engine::WaitForSeconds{0.2f};
    }
}

void SoftLook::SetOpenPose(Quat rUpper, Quat rLower, Quat lUpper, Quat lLower) {
    r_lids_upper_open_pos = rUpper;
    r_lids_lower_open_pos = rLower;
    l_lids_upper_open_pos = lUpper;
    l_lids_lower_open_pos = lLower;
}

void SoftLook::set_emotion(std::uint8_t emotion_id) {
    if (engine::Build::isDevelopment()) engine::Debug::Log("Face ID: " + std::to_string(emotion_id));
    switch (emotion_id) {
        case 0:
            DevLog("Face 0 - Idle");
            SetOpenPose(r_lids_upper_open_default, r_lids_lower_open_default, l_lids_upper_open_default,
                        l_lids_lower_open_default);
            break;
        case 1:
            DevLog("Face 1 - Happy");
            SetOpenPose(r_lids_upper_happy, r_lids_lower_happy, l_lids_upper_happy, l_lids_lower_happy);
            break;
        case 2:
            DevLog("Face 2 - Sad");
            SetOpenPose(r_lids_upper_sad, r_lids_lower_sad, l_lids_upper_sad, l_lids_lower_sad);
            break;
        case 3:
            DevLog("Face 3 - Angry");
            SetOpenPose(r_lids_upper_angry, r_lids_lower_angry, l_lids_upper_angry, l_lids_lower_angry);
            break;
        case 4:
            DevLog("Face 4 - Tired");
            SetOpenPose(r_lids_upper_tired, r_lids_lower_tired, l_lids_upper_tired, l_lids_lower_tired);
            break;
        default:
            DevLog("Default face");
            SetOpenPose(r_lids_upper_open_default, r_lids_lower_open_default, l_lids_upper_open_default,
                        l_lids_lower_open_default);
            // Any unknown id, whoever passes it, also sends the auto_emotion cycle back to its
            // start.
            face_id = 0;
            break;
    }
    RestartBlink();
}

// Steps through the faces one per call. After 4, face_id is 5, which shows the default pose and
// resets the count, so the following call shows 1; the default pose takes the place of 0 in later
// rounds.
void SoftLook::auto_emotion() {
    set_emotion(face_id);
    ++face_id;  // after the call: a reset to 0 inside it becomes 1
}

}  // namespace Orbenix::Face
