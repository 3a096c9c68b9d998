/*
 * Ties a control's pressed state to the UiInput holding it: pressedBy_ is a raw back pointer, so
 * disabling or destroying the control calls Forget, which clears both sides.
 */
#include "engine/ui/Selectable.h"

#include "engine/GameObject.h"
#include "engine/ui/UiInput.h"

namespace engine::ui {

// pressedBy_ stays null: no pointer slot targets the copy.
Selectable::Selectable(const Selectable& other)
    : Component(other),
      interactable(other.interactable),
      normalColor(other.normalColor),
      pressedColor(other.pressedColor),
      disabledColor(other.disabledColor) {}

Selectable::~Selectable() {
    if (pressedBy_) pressedBy_->Forget(*this);
}

void Selectable::OnDisable() {
    if (pressedBy_) pressedBy_->Forget(*this);
}

bool Selectable::IsInteractable() const { return interactable && isActiveAndEnabled(); }

Color Selectable::stateTint() const {
    if (!interactable) return disabledColor;
    return isPressed() ? pressedColor : normalColor;
}

}  // namespace engine::ui
