/*
 * Forwards a click to the link component, which is looked up by its object's name on enabling
 * unless already set; until it is found, clicks do nothing.
 */
#include "gui/GoToMenuScript.h"

#include "ble/CentralZeltoScript.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace Orbenix::GUI {

void GoToMenuScript::OnEnable() {
    if (centralZeltoScript) return;
    if (engine::GameObject* panel = scene().Find(kLinkObjectName)) {
        centralZeltoScript = panel->GetComponent<BleCommunication::CentralZeltoScript>();
    }
}

void GoToMenuScript::OnClicked() {
    if (centralZeltoScript) centralZeltoScript->OnBackPressed();
}

}  // namespace Orbenix::GUI
