/*
 * Turns touches, the mouse button and the wheel into presses, slider moves, taps and scrolling. A
 * held finger or mouse button occupies a slot in pointers_, which Update takes through Press, Drag
 * and Release. Hits are tested against elements_, a snapshot of the widgets that is collected
 * again on demand once stale_ is set, so steps here that move widgets must set it. A pressed
 * control and its slots refer to each other, and Unpress and Forget clear both sides.
 */
#include "engine/ui/UiInput.h"

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {
namespace {
Vec2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }
}  // namespace

UiInput::~UiInput() {
    for (auto& p : pointers_) Unpress(p);
}

void UiInput::OnDisable() {
    for (auto& p : pointers_) {
        Unpress(p);
        p.used = false;
    }
    mouseHeld_ = false;
}

void UiInput::Collect() {
    CollectWidgets(scene(), ScreenSize(), elements_);
    stale_ = false;
}

bool UiInput::IsPointerOverUi(Vec2 point) {
    Collect();
    return Raycast(elements_, point).object != nullptr;
}

UiInput::Pointer* UiInput::Find(int id) {
    for (auto& p : pointers_) {
        if (p.used && p.id == id) return &p;
    }
    return nullptr;
}

void UiInput::Unpress(Pointer& p) {
    Selectable* s = p.target;
    // Cleared before the scan so that this slot does not count as another holder.
    p.target = nullptr;
    if (!s) return;
    for (const auto& other : pointers_) {
        if (other.target == s) return;  // another finger still holds it
    }
    s->pressedBy_ = nullptr;
}

// Slots stay in use with no target, so the finger can still scroll but no longer taps.
void UiInput::Forget(Selectable& s) {
    for (auto& p : pointers_) {
        if (p.target == &s) p.target = nullptr;
    }
    s.pressedBy_ = nullptr;
}

void UiInput::Press(int id, Vec2 position) {
    Pointer* slot = Find(id);
    if (!slot) {
        for (auto& p : pointers_) {
            if (!p.used) {
                slot = &p;
                break;
            }
        }
    }
    if (!slot) return;
    Unpress(*slot);
    *slot = Pointer{id, true, true, nullptr, false, position, position, false};
    if (stale_) Collect();
    const UiHit hit = Raycast(elements_, position);
    // A slider takes the drag for itself, even inside a ScrollRect.
    if (!dynamic_cast<Slider*>(hit.selectable)) slot->inScroll = ScrollUnder(position) != nullptr;
    if (!hit.selectable || !hit.selectable->IsInteractable()) return;
    slot->target = hit.selectable;
    hit.selectable->pressedBy_ = this;
    if (dynamic_cast<Slider*>(hit.selectable)) Drag(*slot, position);
}

ScrollRect* UiInput::ScrollUnder(Vec2 point) {
    if (stale_) Collect();
    // Climbs from the object hit, so the innermost enabled ScrollRect wins when they are nested.
    for (GameObject* o = Raycast(elements_, point).object; o; o = o->parent()) {
        if (auto* s = o->GetComponent<ScrollRect>(); s && s->enabled()) return s;
    }
    return nullptr;
}

void UiInput::Wheel() {
    const Vec2 notches = Input::scrollDelta();
    if (notches.y == 0) return;
    if (ScrollRect* s = ScrollUnder(Input::mousePosition())) {
        // A notch of -1 with a step of 48 scrolls by +48, towards what lies further down.
        s->ScrollBy(-notches.y * s->wheelStep);
        stale_ = true;
    }
}

void UiInput::Drag(Pointer& p, Vec2 position) {
    if (p.inScroll) {
        const float dx = position.x - p.start.x, dy = position.y - p.start.y;
        // Comparing squares avoids a root. Until the threshold is passed p.last stays at the press
        // position, so the first scroll step covers the whole distance moved.
        if (!p.dragging && dx * dx + dy * dy > kDragStart * kDragStart) {
            p.dragging = true;
            Unpress(p);  // a press that became a drag is no tap
        }
        // The viewport is looked up at the press position, so it keeps scrolling after the finger
        // leaves it.
        if (p.dragging) {
            // Content follows the finger: moving up shows what lies further down.
            if (ScrollRect* s = ScrollUnder(p.start)) s->ScrollByPixels(position.y - p.last.y);
            p.last = position;
            stale_ = true;
            return;
        }
    }
    auto* slider = dynamic_cast<Slider*>(p.target);
    if (!slider || !slider->IsInteractable()) return;
    const Rect r = slider->GetComponent<RectTransform>() ? slider->GetComponent<RectTransform>()->rect(ScreenSize())
                                                         : Rect{};
    if (r.empty()) return;
    const float before = slider->value();
    slider->SetNormalizedValue(slider->NormalizedAt(r, position));
    if (slider->value() != before) stale_ = true;
}

void UiInput::Release(Pointer& p, Vec2 position, bool canceled) {
    Selectable* target = p.target;
    if (target && !canceled) {
        if (dynamic_cast<Slider*>(target)) {
            Drag(p, position);
        } else if (target->IsInteractable()) {
            if (stale_) Collect();
            // Sliding off the control before lifting cancels the tap.
            if (Raycast(elements_, position).selectable == target) {
                // The slot is freed before the handler runs, since the handler may destroy or
                // disable the control; neither p nor target is used afterwards.
                Unpress(p);
                p.used = false;
                stale_ = true;
                if (auto* b = dynamic_cast<Button*>(target)) b->Click();
                else if (auto* t = dynamic_cast<Toggle*>(target)) t->Flip();
                return;
            }
        }
    }
    Unpress(p);
    p.used = false;
}

void UiInput::Update() {
    stale_ = true;
    // The mouse is not in the touch list, so it is marked here to survive the sweep for vanished
    // fingers.
    for (auto& p : pointers_) p.seen = p.used && p.id == kMouse;

    const int touches = Input::touchCount();
    for (int i = 0; i < touches; ++i) {
        const Touch& t = Input::GetTouch(i);
        Pointer* p = Find(t.fingerId);
        switch (t.phase) {
            case TouchPhase::Began:
                Press(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (p) {
                    p->seen = true;
                    Drag(*p, t.position);
                }
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (p) Release(*p, t.position, t.phase == TouchPhase::Canceled);
                break;
        }
    }
    // A finger that vanished without an end is dropped, never taken as a tap.
    for (auto& p : pointers_) {
        if (p.used && !p.seen) {
            Unpress(p);
            p.used = false;
        }
    }

    const bool held = Input::GetMouseButton(0);
    const Vec2 mouse = Input::mousePosition();
    if (Pointer* p = Find(kMouse)) {
        if (held) {
            Drag(*p, mouse);
        } else {
            Release(*p, mouse, false);
        }
    } else if (held && !mouseHeld_ && touches == 0) {
        // Only a button that has just gone down starts a press. mouseHeld_ is updated during
        // touches as well, so a button that went down beside a finger starts nothing when the
        // finger lifts.
        Press(kMouse, mouse);
    }
    mouseHeld_ = held;
    Wheel();
}

}  // namespace engine::ui
