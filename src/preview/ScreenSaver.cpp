#include "preview/ScreenSaver.h"

#include "ble/CentralZeltoScript.h"
#include "engine/AnyInput.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace Orbenix::Preview {

void ScreenSaver::OnEnable() {
    lastDemoTime = engine::Time::time();
    lastPointer_ = engine::Input::mousePosition();
    if (!centralZeltoScript) centralZeltoScript = scene().FindObjectOfType<BleCommunication::CentralZeltoScript>(true);
}

void ScreenSaver::ResetTime() { lastDemoTime = engine::Time::time(); }

// Whatever the user does is use: a key or button held or pressed (a quick press may be up
// again by now), a finger on the screen (also where the touch screen reports no pointer button),
// the wheel, the pointer moving.
bool ScreenSaver::InputThisFrame() {
    using namespace engine::Input;
    const engine::Vec2 pointer = mousePosition();
    const bool moved = pointer.x != lastPointer_.x || pointer.y != lastPointer_.y;
    lastPointer_ = pointer;
    if (moved || anyKey() || touchCount() > 0) return true;
    const engine::Vec2 wheel = scrollDelta();
    if (wheel.x != 0 || wheel.y != 0) return true;
    for (int b = 0; b < 3; ++b) {
        if (GetMouseButtonDown(b)) return true;
    }
    for (int k = static_cast<int>(engine::KeyCode::None) + 1; k < static_cast<int>(engine::KeyCode::Count); ++k) {
        if (GetKeyDown(static_cast<engine::KeyCode>(k))) return true;
    }
    return false;
}

void ScreenSaver::Update() {
    if (InputThisFrame()) lastDemoTime = engine::Time::time();
    if (engine::Time::time() > lastDemoTime + demoModeTime && centralZeltoScript) centralZeltoScript->InitPreviewMode();
}

}  // namespace Orbenix::Preview
