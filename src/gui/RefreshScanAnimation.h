#pragma once
// The refresh button of the dongle list and its searching animation. Each search restarts the
// animation; the button is unusable while a search is young, and usable again once maxScanTime
// has passed even if the animation goes on. In a release build the animation stops when the
// radio's search has stopped and it has run for at least minAnimationTime; in development builds
// it never stops by itself.

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine::ui {
class Button;
class UiAnimator;
}  // namespace engine::ui

namespace Orbenix::GUI {

class RefreshScanAnimation : public engine::Component {
public:
    static constexpr const char* kScanningParameter = "IsScanning";

    engine::ui::Button* refreshButton = nullptr;
    engine::ui::UiAnimator* scanAnimator = nullptr;
    float maxScanTime = 10.0f;
    float minAnimationTime = 2.0f;

    float scanStartTime = 0;
    engine::RoutineHandle runningRoutine;

    void StartScan();

protected:
    void OnDisable() override;

private:
    engine::Routine ScanAnimation();
    void SetUsable(bool usable);
};

}  // namespace Orbenix::GUI
