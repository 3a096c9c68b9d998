#pragma once
// What buttons, sliders and toggles share: they can be made inert, and they tint their look by
// state (the Image on their object, or their own drawing) so a press can be seen.
// A copy (Instantiate) starts with no handlers: a handler bound to the original's neighbours
// would act on the wrong objects.

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine::ui {

class UiInput;

class Selectable : public Component {
public:
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    Selectable() = default;
    ~Selectable() override;
    bool IsInteractable() const;        // interactable, enabled and its object visible
    bool isPressed() const { return pressedBy_ != nullptr; }  // a pointer went down on it and is still held
    Color stateTint() const;            // multiplier for its look in the current state

protected:
    Selectable(const Selectable& other);
    void OnDisable() override;

private:
    friend class UiInput;
    UiInput* pressedBy_ = nullptr;
};

}  // namespace engine::ui
