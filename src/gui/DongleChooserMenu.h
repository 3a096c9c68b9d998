#pragma once
// The chooser of the main screen: the user marks one dongle of the list and taps connect; the
// attempt has a time limit, and a stop button that stops it on a second tap within
// stopConnectionTimeout of the first. A successful connection leaves the main screen; when it
// comes back, the chooser starts over with nothing selected.
//
// It remembers the dongle it last connected to (the preference kLastDongleKey). With autoConnect
// "last", or a dongle's name, it connects by itself as soon as that dongle is listed, as if the
// user had picked it and tapped connect; "off" (the default) leaves it all to the user. Going
// back from the face holds it off for the rest of the run: the user chose the main screen.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Event.h"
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
    std::string autoConnect = "off";  // off, last, or a dongle's name (shown or advertised)
    static constexpr std::string_view kLastDongleKey = "LastDongle";
    static inline bool autoConnectHeld = false;  // set by the face's Back for the rest of the run

    BleCommunication::PeripheralButtonRef currentDongleButton;  // none once the entry is destroyed
    bool isConnecting = false;
    float stopConnectionClickTimer = -1;   // time of the first tap on stop; -1: none pending
    float connectionTimer = -1;            // start of the running attempt; -1: none

    void OnBluetoothButtonClicked(BleCommunication::CentralPeripheralButtonScript* clickedButton);
    void OnConnectButtonClicked();
    void OnStopConnectClicked();
    // A dongle the list has just shown: connects to it when autoConnect names it.
    void OfferAutoConnect(BleCommunication::CentralPeripheralButtonScript& entry);
    // What the preference holds of an address: a number no two addresses are likely to share.
    static int AddressKey(std::string_view address);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override { connected_.Reset(); }

private:
    void ChangeConnectColour();
    void BackToIdle();
    engine::Subscription connected_;
};

}  // namespace Orbenix::GUI
