#pragma once
// Layout code for the main screen's dongle area: the list and its entry template, the connect
// and stop buttons, refresh, the Bluetooth button, the troubleshooting panel and the notice of a
// search that found nothing, with the scanner and the chooser that drive them. It fills the
// slots the shell's layout leaves for it; every reference is set here.
//
// The list stacks its entries from the top, kEntryHeight each with kEntrySpacing between them,
// in the order of its children (the scanner keeps dongles in the order first reported).

#include <string>

#include "engine/Component.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class ScrollRect;
}
namespace Orbenix::BleCommunication {
class CentralPeripheralButtonScript;
class CentralScript;
class CentralZeltoScript;
}  // namespace Orbenix::BleCommunication

namespace Orbenix::GUI {

class BluetoothButton;
class DongleChooserMenu;
class DongleConnectMenuResizer;
class HelpMenu;
class RefreshScanAnimation;
class SearchFailedPanel;

// Places the shown children of its object one under the other from the top, and tells the
// scroll view it moves in how tall they are together.
class StackedList : public engine::Component {
public:
    float itemHeight = 56;
    float spacing = 8;
    engine::ui::ScrollRect* scroll = nullptr;

protected:
    void LateUpdate() override;
};

struct DongleSlots {
    engine::GameObject* area = nullptr;                 // carries the scanner and the chooser
    engine::GameObject* list = nullptr;
    engine::GameObject* connectButtons = nullptr;       // a band for connect, stop and the indicator
    engine::GameObject* refreshButtonSlot = nullptr;
    engine::GameObject* bluetoothButtonSlot = nullptr;
    engine::GameObject* troubleshootingPanel = nullptr; // hidden until a search restarts Bluetooth
};

struct DongleChooserParts {
    BleCommunication::CentralScript* scanner = nullptr;
    DongleChooserMenu* chooser = nullptr;
    RefreshScanAnimation* refresh = nullptr;
    BluetoothButton* bluetooth = nullptr;
    SearchFailedPanel* troubleshooting = nullptr;
    DongleConnectMenuResizer* resizer = nullptr;
    BleCommunication::CentralPeripheralButtonScript* entryTemplate = nullptr;
    engine::GameObject* entries = nullptr;              // the entries' parent
    engine::ui::ScrollRect* scroll = nullptr;           // the entries' viewport
    engine::GameObject* scrollbar = nullptr;            // shown while not every entry fits
    engine::GameObject* searchFailed = nullptr;
    engine::ui::Button* connectButton = nullptr;
    engine::ui::Button* stopButton = nullptr;
    engine::ui::Button* refreshButton = nullptr;
};

class DongleChooserLayout {
public:
    static constexpr float kEntryHeight = 56;
    static constexpr float kEntrySpacing = 8;
    static constexpr float kScrollbarWidth = 8;

    // The area is built hidden and shown again afterwards (if it was shown), so nothing wakes
    // before its references are set.
    static DongleChooserParts Build(const DongleSlots& slots, BleCommunication::CentralZeltoScript* link,
                                    HelpMenu* mainTour, const std::string& supportContact);
};

}  // namespace Orbenix::GUI
