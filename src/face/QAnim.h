#pragma once

#include "engine/Math.h"
#include "face/AnimatorGeneric.h"

namespace Orbenix::Face {

// The rotation twin of FAnim: the same easing, no clamping.
class QAnim : public AnimatorGeneric<engine::Quat> {
public:
    using AnimatorGeneric<engine::Quat>::AnimatorGeneric;

    void Eval() override;
};

}  // namespace Orbenix::Face
