/*
 * Passes a tap on the back control to the link script, found by its panel's name on enabling
 * unless already set.
 */
#include "gui/GoToMenuScript.h"

#include "ble/CentralZeltoScript.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "gui/DongleChooserMenu.h"

namespace Orbenix::GUI {

void GoToMenuScript::OnEnable() {
    if (centralZeltoScript) return;
    if (engine::GameObject* panel = scene().Find(kLinkObjectName)) {
        centralZeltoScript = panel->GetComponent<BleCommunication::CentralZeltoScript>();
    }
}

void GoToMenuScript::OnClicked() {
    // Set ahead of the null check, so auto-connect is held off even when no link script was found.
    DongleChooserMenu::autoConnectHeld = true;  // the user chose the main screen over the face
    if (centralZeltoScript) centralZeltoScript->OnBackPressed();
}

}  // namespace Orbenix::GUI
