/*
 * Keeps one slot per touch from its press until its last phase has been published. Events between
 * frames only change slots; Publish copies the used ones to Input and then moves each on to its
 * phase for the next frame. A lifted touch keeps its slot but no longer answers to its pointer, so
 * that pointer can press again at once.
 */
#include "engine/TouchTracker.h"

#include <algorithm>

namespace engine {

TouchTracker::Slot* TouchTracker::Down(int pointer) {
    for (auto& s : slots_) {
        if (s.used && s.down && s.pointer == pointer) return &s;
    }
    return nullptr;
}

void TouchTracker::End(Slot& slot, TouchPhase phase) {
    slot.down = false;
    // Overwriting Began would hide the press from the frame, so the final phase waits in endsAs
    // until Began has been published.
    if (slot.touch.phase == TouchPhase::Began) {
        slot.endsAs = phase;
    } else {
        slot.touch.phase = phase;
    }
}

// A touch that ended this frame still holds its id until the frame has seen it.
int TouchTracker::LowestFreeFingerId() const {
    for (int id = 0;; ++id) {
        bool held = false;
        for (const auto& s : slots_) held = held || (s.used && s.touch.fingerId == id);
        if (!held) return id;
    }
}

void TouchTracker::Press(int pointer, Vec2 position, float pressure, int tapCount) {
    if (Slot* old = Down(pointer)) End(*old, TouchPhase::Canceled);
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.used; });
    // The press is dropped whole: later events for this pointer find no slot and do nothing.
    if (free == slots_.end()) return;  // more fingers than Input holds
    Touch t;
    t.fingerId = LowestFreeFingerId();
    t.position = position;
    t.pressure = pressure;
    t.maximumPossiblePressure = 1;
    t.phase = TouchPhase::Began;
    t.tapCount = std::max(1, tapCount);
    *free = Slot{true, true, pointer, std::nullopt, t};
}

void TouchTracker::Move(int pointer, Vec2 position, std::optional<float> pressure) {
    Slot* s = Down(pointer);
    if (!s) return;
    s->touch.position = position;
    if (pressure) s->touch.pressure = *pressure;
    // A touch that began and moved in the same frame still shows as Began, at its newest position.
    if (s->touch.phase != TouchPhase::Began) s->touch.phase = TouchPhase::Moved;
}

void TouchTracker::Release(int pointer, std::optional<Vec2> position) {
    Slot* s = Down(pointer);
    if (!s) return;
    if (position) s->touch.position = *position;
    End(*s, TouchPhase::Ended);
}

void TouchTracker::Cancel(int pointer) {
    if (Slot* s = Down(pointer)) End(*s, TouchPhase::Canceled);
}

void TouchTracker::CancelAll() {
    for (auto& s : slots_) {
        if (s.used && s.down) End(s, TouchPhase::Canceled);
    }
}

void TouchTracker::Publish() {
    std::array<Touch, Input::kMaxTouches> list;
    std::size_t count = 0;
    for (const auto& s : slots_) {
        if (s.used) list[count++] = s.touch;
    }
    std::sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count),
              [](const Touch& a, const Touch& b) { return a.fingerId < b.fingerId; });
    Input::SetTouches(list.data(), count);

    // This must follow SetTouches, or the frame would miss the phases just reported. A press and
    // release between two frames goes out as Began, becomes Ended here, goes out again next time,
    // and only then frees its slot and finger id.
    for (auto& s : slots_) {
        if (!s.used) continue;
        if (s.touch.phase == TouchPhase::Ended || s.touch.phase == TouchPhase::Canceled) {
            s = Slot{};
        } else if (s.endsAs) {
            s.touch.phase = *s.endsAs;
            s.endsAs.reset();
        } else {
            s.touch.phase = TouchPhase::Stationary;
        }
    }
}

void TouchTracker::Reset() { slots_ = {}; }

}  // namespace engine
