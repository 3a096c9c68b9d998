/*
 * Advances progress first, then blends the rotation by the eased factor.
 */
#include "face/QAnim.h"

namespace Orbenix::Face {

void QAnim::Eval() {
    Lerp_increase();
    Value = engine::Nlerp(Origin, Target, EaseFactor());
}

}  // namespace Orbenix::Face
