/*
 * Chooses on each enable whether the face object shows at once or through a routine, and hides it
 * on disable so that the next enable starts from a hidden face.
 */
#include "controllers/FaceStartupWaitTime.h"

#include "ble/CentralZeltoScript.h"
#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "gui/HelpMenu.h"

using Orbenix::BleCommunication::CentralZeltoScript;

void FaceStartupWaitTime::OnEnable() {
    // A failed lookup leaves this null, which counts as not connected below.
    if (!centralZeltoScript) centralZeltoScript = scene().FindObjectOfType<CentralZeltoScript>(true);

    const bool tourSeen = engine::PlayerPrefs::GetInt(Orbenix::GUI::HelpMenu::PreferenceKey(1), 0) != 0;
    const bool connected = centralZeltoScript && centralZeltoScript->Connected();
    if (tourSeen || !connected) {
        shouldWait = false;
        ShowFace(true);
        return;
    }
    shouldWait = true;
    // Held back also on the screen's very first showing, when no deactivation has hidden it yet.
    ShowFace(false);
    StartRoutine(WaitForHelp());
}

void FaceStartupWaitTime::OnDisable() {
    // Stopped before hiding, so a pending wait cannot show the face afterwards.
    StopAllRoutines();
    ShowFace(false);
}

// Checks once a frame; a null helpMenu counts as not up.
engine::Routine FaceStartupWaitTime::WaitForHelp() {
    while (!(helpMenu && helpMenu->activeInHierarchy())) co_await engine::NextFrame{};
    co_await engine::WaitForSeconds{kDelayAfterHelp};
    ShowFace(true);
}

void FaceStartupWaitTime::ShowFace(bool show) {
    if (faceObject) faceObject->SetActive(show);
}
