#pragma once
// The Bluetooth troubleshooting panel. While a search restarts Bluetooth, the scanner reports
// how far the radio has got (steps 0 to 3); the panel animates its steps in order toward the
// step reported, at most one advance per minStepAnimationTime, and once the last step has begun
// it finishes by itself: one interval later that step ends, another interval later the panel
// hides.
//
// Reports only move forward, except that 0 starts over. Each showing starts from no step, so the
// scanner shows the panel before it reports.

#include <vector>

#include "engine/Component.h"

namespace engine::ui {
class Text;
}

namespace Orbenix::GUI {

class ErrorStepHolder;

class SearchFailedPanel : public engine::Component {
public:
    static constexpr const char* kHeader = "It looks like there was a problem with the Bluetooth \nTaking steps to try and fix it";
    static constexpr float kFirstStepDelay = 0.5f;

    engine::ui::Text* headerLabel = nullptr;
    std::vector<ErrorStepHolder*> stepsToTake;
    float minStepAnimationTime = 1.0f;

    float nextAnimationTime = 0;
    int currentStep = -1;
    int stepToActivate = -1;

    void StatusChanged(int step);  // works while hidden too
    void OnClick();                // the close control

protected:
    void OnEnable() override;
    void Update() override;

private:
    void ActivateStepAnimation();
};

}  // namespace Orbenix::GUI
