#pragma once
// Turns touches and the pointer into taps and drags on the widgets. A tap is a press and a
// release on the same control; a slider follows the pointer from the press until the release.
// Only the topmost widget under the pointer is considered, and a control that is not
// interactable (or hidden) swallows the touch without acting. The pointer (button 0) is read only
// while no touch is down, so a backend that reports a mouse as both does not tap twice.
// A finger or the pointer pressed in a ScrollRect and moved past kDragStart pixels drags the list
// instead (the press is no tap any more); the wheel scrolls the ScrollRect under the pointer.
// One UiInput per scene is enough; it works in its Update.

#include <array>
#include <vector>

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/ui/UiTree.h"

namespace engine::ui {

class ScrollRect;
class Selectable;

class UiInput : public Component {
public:
    UiInput() = default;
    UiInput(const UiInput& other) : Component(other) {}
    ~UiInput() override;

    bool IsPointerOverUi(Vec2 point);  // something on a canvas takes touches there

protected:
    void Update() override;
    void OnDisable() override;

    static constexpr float kDragStart = 12;  // pixels a press moves before it drags a list

private:
    friend class Selectable;
    static constexpr int kMouse = -1;

    struct Pointer {
        int id = 0;
        bool used = false;
        bool seen = false;
        Selectable* target = nullptr;
        bool inScroll = false;         // began in a list (found again by its start: lists come and go)
        Vec2 start, last;              // pixels
        bool dragging = false;
    };

    void Collect();
    void Press(int id, Vec2 position);
    void Drag(Pointer& p, Vec2 position);
    void Release(Pointer& p, Vec2 position, bool canceled);
    Pointer* Find(int id);
    void Forget(Selectable& s);     // s goes away or is switched off while pressed
    void Unpress(Pointer& p);
    ScrollRect* ScrollUnder(Vec2 point);
    void Wheel();

    std::array<Pointer, Input::kMaxTouches + 1> pointers_{};
    std::vector<UiElement> elements_;
    bool stale_ = true;             // a handler ran since the widgets were collected
    bool mouseHeld_ = false;
};

}  // namespace engine::ui
