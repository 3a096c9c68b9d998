#pragma once
// Starts preview mode after demoModeTime seconds without input while it is active (on the main
// screen, where the switch to the face screen then deactivates it). Any input counts: keys,
// buttons, touches, the wheel, the pointer moving.

#include "engine/Component.h"
#include "engine/Math.h"

namespace Orbenix::BleCommunication {
class CentralZeltoScript;
}

namespace Orbenix::Preview {

class ScreenSaver : public engine::Component {
public:
    float demoModeTime = 30;
    BleCommunication::CentralZeltoScript* centralZeltoScript = nullptr;  // found by type when empty

    float lastDemoTime = 0;

    void ResetTime();

protected:
    void OnEnable() override;
    void Update() override;

private:
    bool InputThisFrame();
    engine::Vec2 lastPointer_;
};

}  // namespace Orbenix::Preview
