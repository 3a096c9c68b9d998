#pragma once
// One step of the Bluetooth troubleshooting panel: its label, a loading indicator while the step
// runs and a tick once it is done.

#include "engine/Component.h"

namespace engine::ui {
class Text;
class UiAnimator;
}  // namespace engine::ui

namespace Orbenix::GUI {

class ErrorStepHolder : public engine::Component {
public:
    engine::ui::Text* stepLabel = nullptr;
    engine::ui::UiAnimator* textAnimator = nullptr;       // "TextAppear"
    engine::ui::UiAnimator* loadingAnimator = nullptr;    // "Initialize" running, "DoneLoading" stopped
    engine::ui::UiAnimator* completedAnimator = nullptr;  // "StepNotStarted", "StepDone"

    bool hasEnded = false;

    void OnBeginStep();
    void OnEndStep();  // once per beginning: a second end changes nothing

protected:
    void OnEnable() override;
};

}  // namespace Orbenix::GUI
