#pragma once
// Touches on the screen, in the units the link encodes.

#include <cstdint>
#include <optional>

#include "engine/Component.h"

namespace Orbenix::Metrics {

class UserInputMonitor : public engine::Component {
public:
    static std::uint8_t CurrentTouchCount();
    // Percent of the largest pressure the screen can report, toward zero; 255 when there is no
    // such touch. Empty when the screen's figures give no number (a largest pressure of 0).
    static std::optional<std::uint8_t> TouchPressure(int touchId);
    // 0 at the left (bottom) edge to 200 at the right (top) edge, toward zero; 0 when there is
    // no such touch. Empty when the position or screen size gives no number.
    static std::optional<std::uint8_t> TouchPosition(int touchId, bool isX);
};

}  // namespace Orbenix::Metrics
