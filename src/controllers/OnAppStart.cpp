/*
 * Applies the run-wide platform settings before the first screen switch, and quits on a key or
 * click.
 */
#include "controllers/OnAppStart.h"

#include "controllers/SceneSwitcher.h"
#include "engine/Input.h"
#include "engine/Platform.h"

namespace Orbenix::Controllers {

void OnAppStart::OnEnable() {
    engine::Application::SetKeepAwake(true);
    engine::Application::SetTargetFrameRate(kTargetFrameRate);
    // Instance() creates the switcher here if none has registered yet.
    SceneSwitcher::Instance().SwitchScene(SceneSwitcher::kMainScene);
}

void OnAppStart::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) engine::Application::Quit();
}

void OnAppStart::OnExitClicked() { engine::Application::Quit(); }

}  // namespace Orbenix::Controllers
