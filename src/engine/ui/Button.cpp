/*
 * Raises onClick for a click while the button is interactable.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

void Button::Click() {
    if (IsInteractable()) onClick.Raise();
}

}  // namespace engine::ui
