#pragma once
// A platform's raw pointer events turned into the frame's touches. A backend reports pointers
// going down, moving, coming up or being taken away, any number of them between two frames, and
// publishes once a frame, before the frame runs; engine::Input then holds the touches with
// their phases:
//   Began               down since the last frame
//   Moved / Stationary  down before, moved since the last frame or not
//   Ended / Canceled    came up, or was taken away, since the last frame; gone in the next
// A touch that comes up in the frame it went down shows as Began, then Ended (or Canceled) in
// the next frame, so a quick tap is never missed. A finger id is the lowest one no other touch
// holds, as on a phone, and touches are listed by finger id.
//
// Pointer ids are the platform's own (a finger's, the mouse's), positions are pixels from the
// bottom-left. Events for a pointer that is not down are ignored.

#include <array>
#include <optional>

#include "engine/Input.h"
#include "engine/Math.h"

namespace engine {

class TouchTracker {
public:
    // A pointer pressed again before it came up: its old touch is canceled, a new one begins.
    void Press(int pointer, Vec2 position, float pressure = 1, int tapCount = 1);
    void Move(int pointer, Vec2 position, std::optional<float> pressure = std::nullopt);
    void Release(int pointer, std::optional<Vec2> position = std::nullopt);
    void Cancel(int pointer);
    void CancelAll();  // the window lost the pointers (focus, hidden)

    // Writes the touches into engine::Input; the next frame then begins: ended touches go, the
    // rest are still until an event moves them.
    void Publish();
    void Reset();  // no touches, nothing published

private:
    struct Slot {
        bool used = false;
        bool down = false;                   // events for its pointer still reach it
        int pointer = 0;
        std::optional<TouchPhase> endsAs;    // came up in its first frame: the next frame's phase
        Touch touch;
    };

    Slot* Down(int pointer);
    int LowestFreeFingerId() const;
    static void End(Slot& slot, TouchPhase phase);

    std::array<Slot, Input::kMaxTouches> slots_{};
};

}  // namespace engine
