#pragma once
// The chooser of the main screen: the user marks one dongle of the list and taps connect; the
// attempt has a time limit, and a stop button that stops it on a second tap within
// stopConnectionTimeout of the first. A successful connection leaves the main screen; when it
// comes back, the chooser starts over with nothing selected.

#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "gui/CentralPeripheralButtonScript.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Image;
class UiAnimator;
}  // namespace engine::ui
namespace Orbenix::BleCommunication {
class CentralScript;
}

namespace Orbenix::GUI {

class HelpMenu;

class DongleChooserMenu : public engine::Component {
public:
    BleCommunication::CentralScript* centralScript = nullptr;
    engine::ui::Image* connectButton = nullptr;
    engine::ui::UiAnimator* loadingAnimation = nullptr;   // "Initialize" connecting, "DoneLoading" idle
    engine::GameObject* stopConnectingButton = nullptr;
    std::vector<engine::Color> buttonColours;             // connect button: [0] nothing selected, [1] selected
    float stopConnectionTimeout = 2.0f;
    HelpMenu* helpMenu = nullptr;
    float maxConnectionTime = 10.0f;

    BleCommunication::PeripheralButtonRef currentDongleButton;  // none once the entry is destroyed
    bool isConnecting = false;
    float stopConnectionClickTimer = -1;   // time of the first tap on stop; -1: none pending
    float connectionTimer = -1;            // start of the running attempt; -1: none

    void OnBluetoothButtonClicked(BleCommunication::CentralPeripheralButtonScript* clickedButton);
    void OnConnectButtonClicked();
    void OnStopConnectClicked();

protected:
    void OnEnable() override;
    void Update() override;

private:
    void ChangeConnectColour();
    void BackToIdle();
};

}  // namespace Orbenix::GUI
