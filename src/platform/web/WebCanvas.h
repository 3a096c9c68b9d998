#pragma once
// The page's <canvas> as the app's screen: the frame is drawn at the canvas's size in device
// pixels (so it follows rotation, resizing and the pixel ratio), only the renderer's changed
// boxes are put on it, and the page's pointer, wheel and key events, its visibility and focus
// reach the app between frames.

#include <functional>
#include <span>

#include "engine/Scene.h"
#include "engine/TouchTracker.h"

namespace platform::web {

struct CanvasBox {
    int x, y, w, h;  // pixels from the top-left
};

class WebCanvas final : public engine::MessagePump {
public:
    // The canvas's size in device pixels now.
    static void Size(int& width, int& height);
    // Puts the frame (RGBA rows from the top) on the canvas; only boxes, unless its size changed.
    void Present(const std::uint8_t* rgba, int width, int height, std::span<const CanvasBox> boxes);

    std::function<void(bool hidden)> onHidden;    // the page went to the background or came back
    std::function<void(bool focused)> onFocus;
    std::function<void(int width, int height)> onSize;  // the canvas took another size
    bool publishTouches = true;  // false: another source (a test's script) sets the touches

    // engine::MessagePump: the events since the last frame, and the canvas's size.
    void DeliverMessages() override;

private:
    engine::TouchTracker touches_;
    int width_ = 0, height_ = 0;
};

}  // namespace platform::web
