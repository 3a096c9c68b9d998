#pragma once
// A control that acts when tapped: pressed and released on it.

#include "engine/Event.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Button : public Selectable {
public:
    Event<> onClick;

    Button() = default;
    Button(const Button& other) : Selectable(other) {}

    void Click();  // what a tap does: raises onClick when interactable
};

}  // namespace engine::ui
