#include "gui/RefreshScanAnimation.h"

#include "engine/Build.h"
#include "engine/Platform.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiAnimator.h"

namespace Orbenix::GUI {

void RefreshScanAnimation::StartScan() {
    if (runningRoutine) StopRoutine(runningRoutine);
    runningRoutine = StartRoutine(ScanAnimation());
}

// Hiding the screen ends the routine where it stands; the control must not stay dead for the
// next time the screen shows (a search there starts a new animation anyway).
void RefreshScanAnimation::OnDisable() {
    runningRoutine = {};
    SetUsable(true);
    if (scanAnimator) scanAnimator->SetBool(kScanningParameter, false);
}

void RefreshScanAnimation::SetUsable(bool usable) {
    if (refreshButton) refreshButton->interactable = usable;
}

engine::Routine RefreshScanAnimation::ScanAnimation() {
    scanStartTime = engine::Time::time();
    SetUsable(false);
    if (scanAnimator) scanAnimator->SetBool(kScanningParameter, true);
    for (;;) {
        const float now = engine::Time::time();
        if (now > scanStartTime + maxScanTime) SetUsable(true);
        if (!engine::Platform::blePlugin().IsScanning() && !engine::Build::isDevelopment() &&
            now > scanStartTime + minAnimationTime) {
            SetUsable(true);
            if (scanAnimator) scanAnimator->SetBool(kScanningParameter, false);
            runningRoutine = {};
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

}  // namespace Orbenix::GUI
