#pragma once

#include "engine/Math.h"
#include "face/AnimatorGeneric.h"

namespace Orbenix::Face {

// Eye direction: linear in progress. Retargeted and evaluated every frame, it closes the fraction
// Speed x dt of the remaining turn each frame, an exponential approach toward a moving goal.
class QAnim_eyes : public AnimatorGeneric<engine::Quat> {
public:
    using AnimatorGeneric<engine::Quat>::AnimatorGeneric;

    void Eval() override;
    void SetTarget(engine::Quat target) override;
};

}  // namespace Orbenix::Face
