/*
 * Polls pointer buttons 0 to 2, then the key codes strictly between None and Count, stopping at
 * the first held.
 */
#include "engine/AnyInput.h"

#include "engine/Input.h"

namespace engine::Input {

bool anyKey() {
    for (int b = 0; b < 3; ++b) {
        if (GetMouseButton(b)) return true;
    }
    for (int k = static_cast<int>(KeyCode::None) + 1; k < static_cast<int>(KeyCode::Count); ++k) {
        if (GetKey(static_cast<KeyCode>(k))) return true;
    }
    return false;
}

}  // namespace engine::Input
