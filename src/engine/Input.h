#pragma once
// Input state for the current frame: touches, keys, pointer buttons and the screen size.
// Backends (or tests) write it before a frame; components read it during the frame. The
// "went down this frame" flags are cleared when the frame ends.

#include <array>
#include <cstddef>

#include "engine/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;                   // pixels, x from the left edge, y from the bottom edge
    float pressure = 1.0f;           // 1 when the screen cannot measure pressure
    float maximumPossiblePressure = 1.0f;  // the largest pressure the screen can report
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

enum class KeyCode {
    None,
    Escape,  // also the phone's back key
    Space, Return, Backspace, Tab,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Count
};

namespace Input {

inline constexpr std::size_t kMaxTouches = 10;

int touchCount();                      // touches on the screen now
const Touch& GetTouch(int index);      // touch by index; a resting default outside [0, touchCount)
bool GetKeyDown(KeyCode key);          // went down this frame
bool GetKey(KeyCode key);              // held now
bool GetMouseButtonDown(int button);   // pointer button 0..2 went down this frame
bool GetMouseButton(int button);       // pointer button 0..2 held now
Vec2 mousePosition();                  // pointer, pixels from the bottom-left
// Wheel turned this frame at the pointer, in notches: y > 0 away from the user (toward the top
// of a list), x > 0 to the right.
Vec2 scrollDelta();

// Writers, for backends and tests.
void SetTouches(const Touch* touches, std::size_t count);  // replaces all touches; extra ones dropped
void ClearTouches();
void SetKey(KeyCode key, bool held);   // a press also marks the key as down this frame
void ConsumeKeyDown(KeyCode key);      // a press already answered (a dialog's back key): not down this frame for anyone else
void SetMouseButton(int button, bool held);
void SetMousePosition(Vec2 position);
void AddScroll(Vec2 notches);          // adds to this frame's scroll delta
void EndFrame();                       // clears the went-down flags and the scroll delta
void Reset();                          // nothing held, no touches

}  // namespace Input

namespace Screen {
int width();                           // pixels
int height();                          // pixels
void SetSize(int width, int height);   // backends and tests
}  // namespace Screen

}  // namespace engine
