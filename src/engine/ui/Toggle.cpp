/*
 * Holds the on/off state and raises onValueChanged only when SetIsOn really changes it; Flip, the
 * tap's path, also requires IsInteractable, while SetIsOn does not.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace engine::ui {

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.Raise(isOn_);
}

void Toggle::Flip() {
    if (IsInteractable()) SetIsOn(!isOn_);
}

Rect Toggle::BoxRect(const Rect& r) const {
    const float side = std::min(r.width, r.height);
    return {r.x, r.y + (r.height - side) * 0.5f, side, side};
}

}  // namespace engine::ui
