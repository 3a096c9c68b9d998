/*
 * Turns the engine's touch state into single bytes for the link. The two per-touch readings check
 * the id before fetching the touch, form a share of the maximum, scale it and leave the narrowing
 * to LowByteTruncated.
 */
#include "metrics/UserInputMonitor.h"

#include "engine/Input.h"
#include "metrics/ReadingByte.h"

namespace Orbenix::Metrics {
namespace {
// Negative ids count as absent too: there is no touch before the first.
bool HasTouch(int touchId) { return touchId >= 0 && touchId < engine::Input::touchCount(); }
}  // namespace

std::uint8_t UserInputMonitor::CurrentTouchCount() {
    return static_cast<std::uint8_t>(engine::Input::touchCount());
}

std::optional<std::uint8_t> UserInputMonitor::TouchPressure(int touchId) {
    if (!HasTouch(touchId)) return std::uint8_t{255};
    const engine::Touch& touch = engine::Input::GetTouch(touchId);
    // A zero maximum makes this infinite or not a number, which LowByteTruncated returns as empty;
    // 0.5 out of 2 gives 25.
    const float share = touch.pressure / touch.maximumPossiblePressure;
    return LowByteTruncated(share * 100.0f);
}

std::optional<std::uint8_t> UserInputMonitor::TouchPosition(int touchId, bool isX) {
    if (!HasTouch(touchId)) return std::uint8_t{0};
    const engine::Touch& touch = engine::Input::GetTouch(touchId);
    const float pixels = isX ? touch.position.x : touch.position.y;
    const float extent = static_cast<float>(isX ? engine::Screen::width() : engine::Screen::height());
    // Pixel 540 of a 1080 pixel extent is a share of 0.5 and returns 100.
    const float share = pixels / extent;
    return LowByteTruncated(share * 200.0f);
}

}  // namespace Orbenix::Metrics
