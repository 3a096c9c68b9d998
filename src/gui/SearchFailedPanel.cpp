/*
 * Plays troubleshooting steps at a readable pace: reports only move a target, and the per-frame
 * update walks the current step toward it one at a time. From the last step on, the walk raises
 * its own target until the panel deactivates itself.
 */
#include "gui/SearchFailedPanel.h"

#include <string>

#include "engine/Build.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "gui/ErrorStepHolder.h"

namespace Orbenix::GUI {

void SearchFailedPanel::OnEnable() {
    if (headerLabel) headerLabel->text = kHeader;
    currentStep = -1;
    stepToActivate = -1;
    nextAnimationTime = engine::Time::time() + kFirstStepDelay;
}

void SearchFailedPanel::StatusChanged(int step) {
    if (step != 0 && step < stepToActivate) return;
    engine::Debug::Log("### Starting step " + std::to_string(step) + " ###");
    stepToActivate = step;
    // Rewinding makes step 0 begin again; the wait already set in nextAnimationTime still applies.
    if (step == 0) currentStep = -1;
}

void SearchFailedPanel::OnClick() { gameObject().SetActive(false); }

void SearchFailedPanel::Update() {
    const float now = engine::Time::time();
    if (currentStep < stepToActivate && now >= nextAnimationTime) {
        nextAnimationTime = now + minStepAnimationTime;
        ++currentStep;
        ActivateStepAnimation();
        // Strictly greater: at exactly size() the last step has only just ended, and its finished
        // state stays visible for one more interval.
        if (currentStep > static_cast<int>(stepsToTake.size())) {
            gameObject().SetActive(false);
            return;
        }
    }
    // A testing aid on the desktop: walk the steps by hand.
    if (engine::Build::isDevelopmentHost() && engine::Input::GetKeyDown(engine::KeyCode::F)) StatusChanged(stepToActivate + 1);
}

void SearchFailedPanel::ActivateStepAnimation() {
    const int n = static_cast<int>(stepsToTake.size());
    engine::Debug::Log("Starting animation for step " + std::to_string(currentStep));
    const auto step = [&](int i) { return stepsToTake[static_cast<std::size_t>(i)]; };
    if (currentStep > 0 && currentStep <= n && step(currentStep - 1)) step(currentStep - 1)->OnEndStep();
    if (currentStep >= 0 && currentStep < n && step(currentStep)) step(currentStep)->OnBeginStep();
    // With four steps, beginning 3 raises the target to 4; reaching 4 ends step 3 and raises it to
    // 5; reaching 5 touches no step and Update hides the panel.
    if (currentStep >= n - 1) StatusChanged(currentStep + 1);
}

}  // namespace Orbenix::GUI
