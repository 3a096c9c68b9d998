/*
 * Computes where a widget lies by walking up its parents and placing each rectangle inside the one
 * above, starting from the screen. The walk runs in layout units: the screen size is divided by
 * the nearest canvas's scale first, and rect multiplies the result back into pixels. Nothing is
 * cached, so each call sees the current anchors, offsets and parents.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

Rect Rect::Intersect(const Rect& o) const {
    const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
    // Rectangles that merely touch count as apart. The negated test also turns NaN edges into an
    // empty result.
    if (!(x1 > x0 && y1 > y0)) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

float Canvas::scaleFactor(Vec2 screenSize) const {
    if (!(referenceResolution.x > 0 && referenceResolution.y > 0)) return 1.0f;
    if (!(screenSize.x > 0 && screenSize.y > 0)) return 1.0f;
    const float t = Clamp01(matchWidthOrHeight);
    // Blending logarithms treats doubling and halving as equal and opposite: at twice the
    // reference width, half its height and a match of 0.5, 1 and -1 average to 0, a factor of 1,
    // where a plain mean would give 1.25.
    const float logW = std::log2(screenSize.x / referenceResolution.x);
    const float logH = std::log2(screenSize.y / referenceResolution.y);
    return std::exp2(logW + (logH - logW) * t);
}

Vec2 RectTransform::offsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vec2 RectTransform::offsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

// The size takes up the whole change and the pivot moves by its share, so the upper-right corner
// stays. With pivot 0.5, size 100 and position 0, moving the left offset from -50 to -70 gives
// size 120 and position -10; the right offset is still 50.
void RectTransform::SetOffsetMin(Vec2 offset) {
    const Vec2 now = offsetMin();
    const Vec2 d{offset.x - now.x, offset.y - now.y};
    sizeDelta = {sizeDelta.x - d.x, sizeDelta.y - d.y};
    anchoredPosition = {anchoredPosition.x + d.x * (1 - pivot.x), anchoredPosition.y + d.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMax(Vec2 offset) {
    const Vec2 now = offsetMax();
    const Vec2 d{offset.x - now.x, offset.y - now.y};
    sizeDelta = {sizeDelta.x + d.x, sizeDelta.y + d.y};
    anchoredPosition = {anchoredPosition.x + d.x * pivot.x, anchoredPosition.y + d.y * pivot.y};
}

void RectTransform::Stretch(Vec2 insetMin, Vec2 insetMax) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    SetOffsetMin(insetMin);
    // Offsets grow to the upper right, so an inset from that corner is negative.
    SetOffsetMax({-insetMax.x, -insetMax.y});
}

const Canvas* RectTransform::canvas() const {
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        if (const auto* c = o->GetComponent<Canvas>()) return c;
    }
    return nullptr;
}

float RectTransform::scaleFactor(Vec2 screenSize) const {
    const Canvas* c = canvas();
    return c ? c->scaleFactor(screenSize) : 1.0f;
}

// The size adds to the anchor span, then the pivot places it. In a parent 200 wide at x 0,
// stretched with insets 10 and 20, sizeDelta.x is -30 and the position -5: the width is 170, the
// pivot lands at 95 and the left edge at 10.
Rect RectTransform::PlaceIn(const Rect& parent) const {
    const float ax0 = parent.x + parent.width * anchorMin.x, ay0 = parent.y + parent.height * anchorMin.y;
    const float ax1 = parent.x + parent.width * anchorMax.x, ay1 = parent.y + parent.height * anchorMax.y;
    const float w = (ax1 - ax0) + sizeDelta.x, h = (ay1 - ay0) + sizeDelta.y;
    const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
    const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

namespace {
// A canvas covers the root; a parent without a placement of its own places its children on the
// root too (CollectWidgets walks the same way).
Rect LayoutRectOf(const RectTransform& t, Vec2 rootSize) {
    const GameObject& object = t.gameObject();
    const Rect root{0, 0, rootSize.x, rootSize.y};
    // Checked before any placement, so a canvas's own anchors and size have no effect, and a
    // nested canvas covers the whole root too.
    if (object.GetComponent<Canvas>()) return root;
    Rect parent = root;
    if (const GameObject* p = object.parent()) {
        if (const auto* pt = p->GetComponent<RectTransform>()) parent = LayoutRectOf(*pt, rootSize);
    }
    return t.PlaceIn(parent);
}
}  // namespace

Rect RectTransform::layoutRect(Vec2 screenSize) const {
    const float s = scaleFactor(screenSize);
    return LayoutRectOf(*this, {screenSize.x / s, screenSize.y / s});
}

Rect RectTransform::rect(Vec2 screenSize) const {
    const float s = scaleFactor(screenSize);
    const Rect r = LayoutRectOf(*this, {screenSize.x / s, screenSize.y / s});
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Rect RectTransform::pixelRect() const {
    return rect({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
}

}  // namespace engine::ui
