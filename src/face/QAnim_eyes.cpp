/*
 * Blends eye direction by raw xval instead of EaseFactor; SetTarget forwards to the base.
 */
#include "face/QAnim_eyes.h"

namespace Orbenix::Face {

void QAnim_eyes::Eval() {
    Lerp_increase();
    Value = engine::Nlerp(Origin, Target, xval);
}

void QAnim_eyes::SetTarget(engine::Quat target) { AnimatorGeneric<engine::Quat>::SetTarget(target); }

}  // namespace Orbenix::Face
