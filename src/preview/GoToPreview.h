#pragma once
// The hidden control of the main screen: requiredClicks taps in a row enter preview mode, with
// a countdown in the banner from the second tap on.

#include "engine/Component.h"

namespace Orbenix::BleCommunication {
class CentralZeltoScript;
}

namespace Orbenix::Preview {

class GoToPreview : public engine::Component {
public:
    int requiredClicks = 5;
    BleCommunication::CentralZeltoScript* centralZeltoScript = nullptr;  // found by type when empty

    int currentClicks = 0;

    void OnClick();

protected:
    void OnEnable() override;
};

}  // namespace Orbenix::Preview
