/*
 * Aims an eye and its lids at a target node and runs a blink counted in frames. Update first
 * advances the blink, then lets a touch move the target or request a blink, then makes a random
 * draw for another, and last turns the lids and the eye. The blink's whole progress is the counter
 * clip_frame_glob, which blink() takes and returns; writing 1 to it requests a blink that starts
 * on the following frame.
 */
#include "face/LookAtConstraint.h"

#include <cstdio>
#include <string>

#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/NumberText.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace Orbenix::Face {

using engine::Quat;

namespace {
// Shortest text that reads back as the same float.
std::string FloatText(float value) { return engine::NumberText(value); }

std::string RotationText(Quat q) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.5f, %.5f, %.5f, %.5f)", static_cast<double>(q.x), static_cast<double>(q.y),
                  static_cast<double>(q.z), static_cast<double>(q.w));
    return text;
}
}  // namespace

void LookAtConstraint::OnCloned(const engine::CloneMap& map) {
    target = map.MapAs(target);
    lids = map.MapAs(lids);
    upperLid = map.MapAs(upperLid);
    lowerLid = map.MapAs(lowerLid);
}

void LookAtConstraint::Start() {
    // This first position is the centre that Update measures the softened lid aim from, so the
    // target should stand at its rest place by now.
    if (target) defLookAt = target->position();
}

void LookAtConstraint::Update() {
    const bool development = engine::Build::isDevelopment();
    clip_frame_glob = blink(clip_frame_glob);

    if (engine::Input::touchCount() >= 1) {
        const engine::Touch& touch = engine::Input::GetTouch(0);
        // The first frame of a touch doesn't move the target; it can just start a blink, when it
        // is the second tap. Later phases move the target.
        if (touch.phase != engine::TouchPhase::Began) {
            const int width = engine::Screen::width();
            const int height = engine::Screen::height();
            // A screen without a size yet has no place to map the finger to.
            if (width > 0 && height > 0) {
                xNorm = touch.position.x / static_cast<float>(width);
                yNorm = touch.position.y / static_cast<float>(height);
                // xRange is negative, since the left edge maps to 5 and the right edge to -4. A
                // finger in the middle of the screen gives x = 5 - 9 * 0.5 = 0.5 and y = -3.4 +
                // 6.4 * 0.5 = -0.2.
                aimPos = engine::Vec3{lLim + xRange * xNorm, botLim + yRange * yNorm, zPos};
                if (target) target->SetPosition(aimPos);
            }
        } else if (touch.tapCount == 2) {
            if (development) engine::Debug::Log("Double Tap Detected");
            clip_frame_glob = 1;
        }
    }

    const int r = engine::Random::Range(0, 100);
    if (development) engine::Debug::Log(FloatText(engine::Time::deltaTime()));
    // The draw is made once a frame, so how often this blink comes depends on the frame rate.
    if (r >= 99) clip_frame_glob = 1;

    if (!target) return;
    const engine::Vec3 t = target->position();
    // The lids get a sixth of the sideways movement and half of the vertical one. With the rest
    // position at x 0, y 0 and the target at x 3, y 2, they aim at x 0.5, y 1.
    softLook = engine::Vec3{defLookAt.x + (t.x - defLookAt.x) / 6, defLookAt.y + (t.y - defLookAt.y) * 0.5f, zPos};
    if (lids) lids->LookAt(softLook);
    gameObject().LookAt(*target);
}

// The counter runs from 1 to 30 and then back to 0: the lids close at 1, take one step toward open
// at 20 and are fully restored at 30, while the values between just wait. At 60 frames a second
// that is half a second.
std::int32_t LookAtConstraint::blink(std::int32_t clip_frame) {
    const bool development = engine::Build::isDevelopment();
    if (development) engine::Debug::Log("Clip_frame: " + std::to_string(clip_frame));
    switch (clip_frame) {
        case 0:
            return 0;
        case 1: {
            if (development) engine::Debug::Log("Inside 1: Clip_frame: " + std::to_string(clip_frame));
            // Without both lids there is no pose to store or close, yet the counter still runs
            // through to 0.
            if (!upperLid || !lowerLid) return 2;
            // Stored before the lids are closed below, because frames 20 and 30 bring them back to
            // these rotations.
            lids_upper_init_pos = upperLid->rotation();
            lids_lower_init_pos = lowerLid->rotation();
            if (development) {
                engine::Debug::Log("Default pos quaternion: " + RotationText(lids_upper_init_pos) + ", " +
                                   RotationText(lids_lower_init_pos));
            }
            const Quat upper = upperLid->rotation();
            const Quat lower = lowerLid->rotation();
            upperLid->SetRotation(Quat{lids_upper_close_pos.x, lids_upper_close_pos.y, lids_upper_close_pos.z, upper.w});
            lowerLid->SetRotation(Quat{lids_lower_close_pos.x, lids_lower_close_pos.y, lids_lower_close_pos.z, lower.w});
            return 2;
        }
        case 20: {
            const float t = engine::Time::time() * speed;
            if (upperLid) upperLid->SetRotation(engine::Slerp(upperLid->rotation(), lids_upper_init_pos, t));
            if (lowerLid) lowerLid->SetRotation(engine::Slerp(lowerLid->rotation(), lids_lower_init_pos, t));
            return 21;
        }
        case 30:
            // Sets the stored rotations outright, so whatever the step at 20 left over is gone
            // when the blink ends.
            if (upperLid) upperLid->SetRotation(lids_upper_init_pos);
            if (lowerLid) lowerLid->SetRotation(lids_lower_init_pos);
            return 0;
        default:
            return clip_frame + 1;
    }
}

}  // namespace Orbenix::Face
