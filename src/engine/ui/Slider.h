#pragma once
// A value between minValue and maxValue, set by dragging the handle along the track.
// The geometry helpers are shared by the renderer and the input so both agree on where the
// handle is.

#include "engine/Color.h"
#include "engine/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Color backgroundColor{0.85f, 0.85f, 0.85f, 1};
    Color fillColor{0.30f, 0.55f, 0.95f, 1};
    Color handleColor{1, 1, 1, 1};
    Event<float> onValueChanged;   // after a change of value, with the new value

    Slider() = default;
    Slider(const Slider& other);

    float value() const { return value_; }
    void SetValue(float v);                 // clamped (and rounded with wholeNumbers); raises on change
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;          // 0 at minValue, 1 at maxValue
    void SetNormalizedValue(float t);

    // Geometry in the slider's pixel rectangle r.
    bool horizontal() const;
    Rect TrackRect(const Rect& r) const;    // the bar, across the middle of r
    Rect HandleRect(const Rect& r) const;   // a square as thick as r, centred on the value
    Vec2 HandleCenterAt(const Rect& r, float normalized) const;
    float NormalizedAt(const Rect& r, Vec2 point) const;  // the value a pointer there asks for

private:
    float Constrain(float v) const;
    float value_ = 0;
};

}  // namespace engine::ui
