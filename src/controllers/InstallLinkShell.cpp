/*
 * Forwards the link's screen and message requests to SceneSwitcher and NotificationShower through
 * one object whose address is installed and later compared.
 */
#include "controllers/InstallLinkShell.h"

#include "ble/CentralZeltoScript.h"
#include "ble/LinkShell.h"
#include "controllers/SceneSwitcher.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "gui/NotificationShower.h"

namespace Orbenix::Controllers {
namespace {

class SwitcherAndBanner final : public BleCommunication::LinkShell {
public:
    // The id passes unchanged, so LinkShell and SceneSwitcher must keep the same numbers: 0 main,
    // 1 face.
    void SwitchScene(int sceneId) override {
        // The switcher belongs to a scene; without one there is no screen to show.
        if (!engine::Scene::Current()) {
            engine::Debug::LogWarning("No scene to switch screens in");
            return;
        }
        SceneSwitcher::Instance().SwitchScene(sceneId);
    }
    void ShowMessage(std::string_view message) override { GUI::NotificationShower::Show(message); }
};

// Static lifetime keeps the installed pointer valid between calls.
SwitcherAndBanner shell;

}  // namespace

void InstallLinkShell() { BleCommunication::CentralZeltoScript::SetShell(&shell); }

void UninstallLinkShell() {
    // A different shell installed since then stays in place.
    if (BleCommunication::CentralZeltoScript::Shell() == &shell) BleCommunication::CentralZeltoScript::SetShell(nullptr);
}

}  // namespace Orbenix::Controllers
