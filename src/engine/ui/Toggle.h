#pragma once
// An on/off control: a box at the left of its rectangle, checked while on. A tap flips it.

#include "engine/Color.h"
#include "engine/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Toggle : public Selectable {
public:
    Color boxColor{1, 1, 1, 1};
    Color checkColor{0.2f, 0.2f, 0.2f, 1};
    Event<bool> onValueChanged;    // after a change, with the new state

    Toggle() = default;
    Toggle(const Toggle& other) : Selectable(other), isOn_(other.isOn_) {}

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);          // raises on change
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
    void Flip();                    // what a tap does: flips when interactable

    Rect BoxRect(const Rect& r) const;  // the box in the toggle's pixel rectangle r

private:
    bool isOn_ = false;
};

}  // namespace engine::ui
