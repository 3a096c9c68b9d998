#include "preview/ScreenSaver.h"

#include "ble/CentralZeltoScript.h"
#include "engine/AnyInput.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace Orbenix::Preview {

void ScreenSaver::OnEnable() {
    lastDemoTime = engine::Time::time();
    if (!centralZeltoScript) centralZeltoScript = scene().FindObjectOfType<BleCommunication::CentralZeltoScript>(true);
}

void ScreenSaver::ResetTime() { lastDemoTime = engine::Time::time(); }

void ScreenSaver::Update() {
    // A finger on the screen is input too, also where the touch screen reports no pointer button.
    if (engine::Input::anyKey() || engine::Input::touchCount() > 0) lastDemoTime = engine::Time::time();
    if (engine::Time::time() > lastDemoTime + demoModeTime && centralZeltoScript) centralZeltoScript->InitPreviewMode();
}

}  // namespace Orbenix::Preview
