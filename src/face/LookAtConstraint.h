#pragma once
// Turns an eye toward a look target that follows the finger across the screen, lets a lid group
// follow at reduced strength, and plays a frame-counted blink started by a double tap or at random.

#include <cstdint>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace Orbenix::Face {

class LookAtConstraint : public engine::Component {
public:
    // Where the screen's edges put the target.
    static constexpr float topLim = 3;
    static constexpr float botLim = -3.4f;
    static constexpr float rLim = -4;
    static constexpr float lLim = 5;
    static constexpr float zPos = 10;
    static constexpr float xRange = rLim - lLim;
    static constexpr float yRange = topLim - botLim;

    // Layout.
    engine::GameObject* target = nullptr;
    engine::GameObject* lids = nullptr;
    engine::GameObject* upperLid = nullptr;
    engine::GameObject* lowerLid = nullptr;

    float xNorm = 0, yNorm = 0;
    engine::Vec3 defLookAt;
    engine::Vec3 softLook;
    std::int32_t clip_frame_glob = 0;  // 0: no blink
    engine::Vec3 aimPos;
    engine::Vec3 lids_upper_close_pos, lids_lower_close_pos;
    engine::Quat lids_upper_init_pos, lids_lower_init_pos;
    float speed = 0.1f;  // of the partial reopening

    // Performs one frame of the blink and returns the next frame's counter.
    std::int32_t blink(std::int32_t clip_frame);

protected:
    void Start() override;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace Orbenix::Face
