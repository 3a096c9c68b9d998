/*
 * Holds one shared input state that the setters fill and the getters read. Keys and mouse buttons
 * have two flags: held lasts until release, while down marks a new press and lasts until EndFrame.
 * EndFrame therefore has to come after the frame's readers. It leaves touches alone; they stay
 * until SetTouches replaces them or they are cleared.
 */
#include "engine/Input.h"

#include <bitset>

namespace engine {
namespace {
struct InputState {
    std::array<Touch, Input::kMaxTouches> touches{};
    std::size_t touchCount = 0;
    std::bitset<static_cast<std::size_t>(KeyCode::Count)> held, down;
    std::array<bool, 3> buttonHeld{}, buttonDown{};
    Vec2 mouse;
    Vec2 scroll;
    int screenWidth = 1080, screenHeight = 2340;
};

InputState& State() {
    static InputState state;
    return state;
}

std::size_t KeyIndex(KeyCode key) {
    auto i = static_cast<std::size_t>(key);
    // An out-of-range code becomes index 0, because bitset's test and set throw on a bad position.
    return i < static_cast<std::size_t>(KeyCode::Count) ? i : 0;
}

bool ValidButton(int button) { return button >= 0 && button < 3; }
}  // namespace

namespace Input {

int touchCount() { return static_cast<int>(State().touchCount); }

const Touch& GetTouch(int index) {
    // Returned for a bad index; static, so the reference stays valid after the call.
    static const Touch resting{};
    if (index < 0 || static_cast<std::size_t>(index) >= State().touchCount) return resting;
    return State().touches[static_cast<std::size_t>(index)];
}

bool GetKeyDown(KeyCode key) { return key != KeyCode::None && State().down.test(KeyIndex(key)); }
bool GetKey(KeyCode key) { return key != KeyCode::None && State().held.test(KeyIndex(key)); }
bool GetMouseButtonDown(int button) { return ValidButton(button) && State().buttonDown[static_cast<std::size_t>(button)]; }
bool GetMouseButton(int button) { return ValidButton(button) && State().buttonHeld[static_cast<std::size_t>(button)]; }
Vec2 mousePosition() { return State().mouse; }
Vec2 scrollDelta() { return State().scroll; }

void SetTouches(const Touch* touches, std::size_t count) {
    auto& s = State();
    s.touchCount = count < kMaxTouches ? count : kMaxTouches;
    for (std::size_t i = 0; i < s.touchCount; ++i) s.touches[i] = touches[i];
}

void ClearTouches() { State().touchCount = 0; }

void SetKey(KeyCode key, bool held) {
    if (key == KeyCode::None) return;
    auto& s = State();
    const std::size_t i = KeyIndex(key);
    // Only the step from released to held is a press, so repeated calls while held do not set down
    // again. Release leaves down set, so a press and release within one frame is still seen.
    if (held && !s.held.test(i)) s.down.set(i);
    s.held.set(i, held);
}

void ConsumeKeyDown(KeyCode key) {
    if (key == KeyCode::None) return;
    // held stays set, so GetKey still answers true and no new press registers until the key is
    // released.
    State().down.reset(KeyIndex(key));
}

void SetMouseButton(int button, bool held) {
    if (!ValidButton(button)) return;
    auto& s = State();
    const auto i = static_cast<std::size_t>(button);
    if (held && !s.buttonHeld[i]) s.buttonDown[i] = true;
    s.buttonHeld[i] = held;
}

void SetMousePosition(Vec2 position) { State().mouse = position; }

void AddScroll(Vec2 notches) {
    auto& s = State();
    // Adds up within the frame: events of 1 and 2 notches read as 3.
    s.scroll = {s.scroll.x + notches.x, s.scroll.y + notches.y};
}

void EndFrame() {
    auto& s = State();
    s.down.reset();
    s.buttonDown = {};
    s.scroll = {};
}

void Reset() {
    auto& s = State();
    // Kept aside because the fresh state below would bring back the default screen size.
    const int w = s.screenWidth, h = s.screenHeight;
    s = InputState{};
    s.screenWidth = w;
    s.screenHeight = h;
}

}  // namespace Input

namespace Screen {
int width() { return State().screenWidth; }
int height() { return State().screenHeight; }
void SetSize(int width, int height) {
    State().screenWidth = width;
    State().screenHeight = height;
}
}  // namespace Screen

}  // namespace engine
