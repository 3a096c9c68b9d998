/*
 * Turns the page's queued events into engine input, reports changes of the canvas's size, and
 * hands frames to the page's script. DeliverMessages empties the queue in order: pointer events
 * set the mouse and feed the touch tracker, keys are mapped from their DOM names, visibility and
 * focus go to the callbacks. Only then are the touches published and the size compared with the
 * last one reported.
 */
#include "platform/web/WebCanvas.h"

#include <cstring>
#include <string_view>

#include "engine/Input.h"
#include "platform/web/WebBrowser.h"

namespace platform::web {
namespace {

constexpr int kMouseButtons = 3;

// The DOM's key names for the keys the app listens to.
engine::KeyCode KeyFromDom(std::string_view key) {
    using K = engine::KeyCode;
    if (key == "Escape" || key == "GoBack" || key == "BrowserBack") return K::Escape;
    if (key == " ") return K::Space;
    if (key == "Enter") return K::Return;
    if (key == "Backspace") return K::Backspace;
    if (key == "Tab") return K::Tab;
    if (key == "ArrowLeft") return K::LeftArrow;
    if (key == "ArrowRight") return K::RightArrow;
    if (key == "ArrowUp") return K::UpArrow;
    if (key == "ArrowDown") return K::DownArrow;
    if (key.size() == 1) {
        const char c = key[0];
        // Relies on the digits following Alpha0 in order in KeyCode: "7" gives Alpha0 + 7.
        if (c >= '0' && c <= '9') return static_cast<K>(static_cast<int>(K::Alpha0) + (c - '0'));
        if (c >= 'a' && c <= 'z') return static_cast<K>(static_cast<int>(K::A) + (c - 'a'));
        // Both cases give one key, so a key pressed as "a" and released as "A", with Shift pressed
        // in between, is still released.
        if (c >= 'A' && c <= 'Z') return static_cast<K>(static_cast<int>(K::A) + (c - 'A'));
    }
    return K::None;
}

// The DOM numbers mouse buttons left 0, middle 1, right 2; the app left 0, right 1, middle 2.
int ButtonFromDom(int b) { return b == 0 ? 0 : b == 2 ? 1 : b == 1 ? 2 : -1; }

}  // namespace

void WebCanvas::Size(int& width, int& height) {
    int size[2] = {0, 0};
    zw_canvas_size(size);
    width = size[0];
    height = size[1];
}

void WebCanvas::Present(const std::uint8_t* rgba, int width, int height, std::span<const CanvasBox> boxes) {
    // The script gets the boxes as a flat run of ints, four to a box, while the count is in boxes;
    // padding or another field would shift each box after the first.
    static_assert(sizeof(CanvasBox) == 4 * sizeof(int));
    zw_canvas_present(rgba, width, height, reinterpret_cast<const int*>(boxes.data()), static_cast<int>(boxes.size()));
}

void WebCanvas::DeliverMessages() {
    BrowserEvent e;
    char key[32];
    while (zw_input_next(&e, key, sizeof key)) {
        const engine::Vec2 at{e.x, e.y};
        switch (e.kind) {
            case BrowserEvent::PointerDown:
                engine::Input::SetMousePosition(at);
                if (const int b = ButtonFromDom(e.button); b >= 0 && b < kMouseButtons) engine::Input::SetMouseButton(b, true);
                // Only button 0 starts a touch: a right press, DOM button 2, reaches the app as
                // mouse button 1 alone.
                if (e.button == 0) touches_.Press(e.id, at);
                break;
            case BrowserEvent::PointerMove:
                engine::Input::SetMousePosition(at);
                touches_.Move(e.id, at);
                break;
            case BrowserEvent::PointerUp:
                engine::Input::SetMousePosition(at);
                if (const int b = ButtonFromDom(e.button); b >= 0 && b < kMouseButtons) engine::Input::SetMouseButton(b, false);
                touches_.Release(e.id, at);
                break;
            case BrowserEvent::PointerCancel:
                touches_.Cancel(e.id);
                break;
            case BrowserEvent::KeyDown:
            case BrowserEvent::KeyUp:
                if (const engine::KeyCode k = KeyFromDom(key); k != engine::KeyCode::None) {
                    engine::Input::SetKey(k, e.kind == BrowserEvent::KeyDown);
                }
                break;
            case BrowserEvent::Wheel:
                engine::Input::AddScroll({e.x, e.y});
                break;
            case BrowserEvent::Hidden:
                if (e.id != 0) touches_.CancelAll();  // a page in the background has no fingers on it
                if (onHidden) onHidden(e.id != 0);
                break;
            case BrowserEvent::Focus:
                if (onFocus) onFocus(e.id != 0);
                break;
            default:
                break;
        }
    }
    if (publishTouches) touches_.Publish();
    int w = 0, h = 0;
    Size(w, h);
    // A zero size is neither reported nor remembered, so going from 800x600 to 0x0 and back calls
    // nothing. The fields start at 0, so the first real size is reported.
    if ((w != width_ || h != height_) && w > 0 && h > 0) {
        width_ = w;
        height_ = h;
        if (onSize) onSize(w, h);
    }
}

}  // namespace platform::web
