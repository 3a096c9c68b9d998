/*
 * Counts taps and enters preview mode when enough have been made; the count returns to zero on
 * entry and whenever the component is enabled, and no time limit applies between taps.
 */
#include "preview/GoToPreview.h"

#include <string>

#include "ble/CentralZeltoScript.h"
#include "engine/Scene.h"
#include "gui/NotificationShower.h"

namespace Orbenix::Preview {

void GoToPreview::OnEnable() {
    currentClicks = 0;
    if (!centralZeltoScript) centralZeltoScript = scene().FindObjectOfType<BleCommunication::CentralZeltoScript>(true);
}

void GoToPreview::OnClick() {
    ++currentClicks;
    if (currentClicks >= requiredClicks) {
        currentClicks = 0;
        if (centralZeltoScript) centralZeltoScript->InitPreviewMode();
        GUI::NotificationShower::Show("Preview mode started.");
        return;
    }
    // With requiredClicks at 5, the second tap announces 3 steps and the fourth 1.
    if (currentClicks >= 2) {
        GUI::NotificationShower::Show("You are " + std::to_string(requiredClicks - currentClicks) +
                                      " steps from entering preview mode.");
    }
}

}  // namespace Orbenix::Preview
