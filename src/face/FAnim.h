#pragma once

#include "face/AnimatorGeneric.h"

namespace Orbenix::Face {

// Eased weight: never negative, and snapped to exactly 1 once within a thousandth of it so a
// blend that has arrived reports full weight.
class FAnim : public AnimatorGeneric<float> {
public:
    using AnimatorGeneric<float>::AnimatorGeneric;

    void Eval() override;
    void Reset();
};

}  // namespace Orbenix::Face
