#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {
Vec2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }
}  // namespace

float ScrollRect::ViewportHeight() const {
    const auto* t = GetComponent<RectTransform>();
    return t ? t->layoutRect(ScreenSize()).height : 0;
}

float ScrollRect::maxOffset() const { return std::max(0.0f, contentHeight - ViewportHeight()); }

void ScrollRect::ScrollTo(float units) {
    offset_ = std::clamp(units, 0.0f, maxOffset());
    Apply();
}

void ScrollRect::ScrollBy(float units) { ScrollTo(offset_ + units); }

void ScrollRect::ScrollByPixels(float pixels) {
    const auto* t = GetComponent<RectTransform>();
    const float scale = t ? t->scaleFactor(ScreenSize()) : 1.0f;
    if (scale > 0) ScrollBy(pixels / scale);
}

void ScrollRect::LateUpdate() {
    // The content may have shrunk (an entry went away) or the screen changed: stay in range.
    offset_ = std::clamp(offset_, 0.0f, maxOffset());
    Apply();
}

void ScrollRect::Apply() {
    if (content) content->anchoredPosition.y = offset_;
    if (!scrollbar) return;
    const float view = ViewportHeight();
    const bool more = contentHeight > view && view > 0;
    if (scrollbar->activeSelf() != more) scrollbar->SetActive(more);
    if (!more || !handle) return;
    // The handle spans the share in view, placed where that share lies in the whole.
    const float top = offset_ / contentHeight, bottom = (offset_ + view) / contentHeight;
    handle->anchorMin = {0, 1 - bottom};
    handle->anchorMax = {1, 1 - top};
    handle->anchoredPosition = {};
    handle->sizeDelta = {};
}

}  // namespace engine::ui
