#pragma once

namespace Orbenix::Face {

// Time left of an emotion animation. Its owner reacts to the one evaluation that reports
// counting == false while still enabled; the evaluation after that disarms it.
class Countdown {
public:
    float Value = 0;
    bool enable = false;
    bool counting = false;

    void SetCountdown(float value);
    void Eval();
};

}  // namespace Orbenix::Face
