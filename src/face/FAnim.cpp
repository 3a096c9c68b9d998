/*
 * Computes an eased float weight between Origin and Target; Reset clears progress and value but
 * leaves both endpoints alone.
 */
#include "face/FAnim.h"

#include <algorithm>

namespace Orbenix::Face {

void FAnim::Eval() {
    Lerp_increase();
    const float k = std::clamp(EaseFactor(), 0.0f, 1.0f);
    Value = Origin + (Target - Origin) * k;
    if (Value < 0.0f) {
        Value = 0.0f;
    } else if (Value > 0.999f) {
        Value = 1.0f;
    }
}

void FAnim::Reset() {
    xval = 0;
    Value = 0;
}

}  // namespace Orbenix::Face
