#include "face/Countdown.h"

#include <limits>

#include "engine/Time.h"

namespace Orbenix::Face {

void Countdown::SetCountdown(float value) {
    Value = value;
    enable = true;
    counting = true;
}

void Countdown::Eval() {
    if (Value > 0) {
        Value -= engine::Time::deltaTime();
        // A frame time that divides the countdown exactly lands on 0, which the next evaluation
        // would take for a countdown armed with 0 and disarm without ever reporting the end.
        // The time is used up either way, so make it read as overrun.
        if (Value == 0) Value = -std::numeric_limits<float>::min();
        counting = true;
    } else if (Value < 0) {
        Value = 0;
        counting = false;
    } else {
        enable = false;
    }
}

}  // namespace Orbenix::Face
