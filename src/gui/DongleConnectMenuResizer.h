#pragma once
// Shortens the dongle list's scroll area while a hint object of the main screen is visible, and
// gives the room back when it goes. The offset is written only when the hint's visibility changes.

#include "engine/Component.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class RectTransform;
}

namespace Orbenix::GUI {

class DongleConnectMenuResizer : public engine::Component {
public:
    engine::GameObject* connectionStep = nullptr;
    engine::ui::RectTransform* scrollTransform = nullptr;  // its lower-left offset, vertical part
    float defaultOffset = 0;
    float helpMenuActiveOffset = 0;

    bool isSmaller = false;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void SetOffset(float y);
};

}  // namespace Orbenix::GUI
