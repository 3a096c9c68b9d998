#pragma once
// On the face screen: the first time a connected dongle brings the face up, the face waits until
// the face screen's help slides are up, and shows half a second later, so the slides are seen
// first. Otherwise (the tour already seen, or no dongle, as in preview mode) the face shows at once.

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class GameObject;
}
namespace Orbenix::BleCommunication {
class CentralZeltoScript;
}

class FaceStartupWaitTime : public engine::Component {
public:
    static constexpr float kDelayAfterHelp = 0.5f;

    engine::GameObject* faceObject = nullptr;
    Orbenix::BleCommunication::CentralZeltoScript* centralZeltoScript = nullptr;  // found by type when empty
    engine::GameObject* helpMenu = nullptr;

    bool shouldWait = false;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine WaitForHelp();
    void ShowFace(bool show);
};
