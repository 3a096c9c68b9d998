/*
 * Keeps a constrained number and converts between it, a 0..1 fraction along the track, and pixels.
 * HandleCenterAt and NormalizedAt are inverses over the same travel, so they must change together.
 * SetNormalizedValue ends in SetValue, which raises the event; SetValueWithoutNotify applies the
 * same limits silently.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

Slider::Slider(const Slider& other)
    : Selectable(other),
      minValue(other.minValue),
      maxValue(other.maxValue),
      wholeNumbers(other.wholeNumbers),
      direction(other.direction),
      backgroundColor(other.backgroundColor),
      fillColor(other.fillColor),
      handleColor(other.handleColor),
      value_(other.value_) {}

float Slider::Constrain(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // std::clamp lets NaN through, and NaN equals nothing, so SetValue would raise the event on
    // every such call.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValue(float v) {
    v = Constrain(v);
    if (v == value_) return;
    // Stored first, so a handler that reads value() sees the new one, and one that sets it again
    // stops at the comparison.
    value_ = v;
    onValueChanged.Raise(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Constrain(v); }

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Reversed limits work too: from 10 to 0, a value of 8 gives -2 / -10 = 0.2.
    return Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * Clamp01(t)); }

bool Slider::horizontal() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
}

Rect Slider::TrackRect(const Rect& r) const {
    if (horizontal()) {
        const float h = r.height * 0.4f;
        return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
    }
    const float w = r.width * 0.4f;
    return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
}

Vec2 Slider::HandleCenterAt(const Rect& r, float t) const {
    t = Clamp01(t);
    // y grows upward here, so TopToBottom is the mirrored vertical direction.
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    if (horizontal()) {
        // The centre keeps half a handle from each end: in a 200 by 20 rectangle, t = 0.25 gives
        // 10 + 180 * 0.25 = 55 from the left.
        const float half = std::min(r.height, r.width) * 0.5f;
        return {r.x + half + (r.width - 2 * half) * t, r.y + r.height * 0.5f};
    }
    const float half = std::min(r.width, r.height) * 0.5f;
    return {r.x + r.width * 0.5f, r.y + half + (r.height - 2 * half) * t};
}

Rect Slider::HandleRect(const Rect& r) const {
    const float side = std::min(r.width, r.height);
    const Vec2 c = HandleCenterAt(r, normalizedValue());
    return {c.x - side * 0.5f, c.y - side * 0.5f, side, side};
}

float Slider::NormalizedAt(const Rect& r, Vec2 p) const {
    const float half = std::min(r.width, r.height) * 0.5f;
    float t;
    if (horizontal()) {
        const float travel = r.width - 2 * half;
        t = travel > 0 ? (p.x - r.x - half) / travel : 0;
    } else {
        const float travel = r.height - 2 * half;
        t = travel > 0 ? (p.y - r.y - half) / travel : 0;
    }
    t = Clamp01(t);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    return t;
}

}  // namespace engine::ui
