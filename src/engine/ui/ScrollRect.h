#pragma once
// A viewport whose content is taller than itself: the content moves up and down under it, by the
// wheel over it or by a finger dragged on it (UiInput does both), and a scroll bar shows where
// the view is when there is more than fits. The object should carry a RectMask so that content
// outside the viewport is neither drawn nor touched, and a raycast target so that a drag can start
// between the entries.

#include "engine/Component.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class RectTransform;

class ScrollRect : public Component {
public:
    RectTransform* content = nullptr;    // moved: anchoredPosition.y is the scroll offset
    float contentHeight = 0;             // layout units, kept by whoever lays the content out
    float wheelStep = 48;                // layout units per notch of the wheel
    GameObject* scrollbar = nullptr;     // the bar's track, shown only when not everything fits
    RectTransform* handle = nullptr;     // under the track: its length shows the share in view

    float offset() const { return offset_; }            // layout units from the top, 0..maxOffset
    float maxOffset() const;                            // how far the content can move
    void ScrollBy(float units);                         // > 0 shows what lies further down
    void ScrollByPixels(float pixels);                  // a drag on the screen
    void ScrollTo(float units);

protected:
    void LateUpdate() override;

private:
    float ViewportHeight() const;        // layout units
    void Apply();

    float offset_ = 0;
};

}  // namespace engine::ui
