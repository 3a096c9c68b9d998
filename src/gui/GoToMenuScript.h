#pragma once
// The face screen's back control: leaves the face for the main screen, dropping the link if
// there is one.

#include "engine/Component.h"

namespace Orbenix::BleCommunication {
class CentralZeltoScript;
}

namespace Orbenix::GUI {

class GoToMenuScript : public engine::Component {
public:
    static constexpr const char* kLinkObjectName = "PanelCentralZelto";

    BleCommunication::CentralZeltoScript* centralZeltoScript = nullptr;  // found on its panel when empty

    void OnClicked();

protected:
    void OnEnable() override;
};

}  // namespace Orbenix::GUI
