/*
 * Keeps the selected list entry and the state of one connection attempt, and moves the connect
 * button, stop button and indicator along with them. A tap on an entry selects it, and Connect
 * hands its name and address to the link and starts a timer. The attempt ends here by timeout in
 * Update or by a double tap on Stop, and OnEnable resets everything when the screen returns.
 * OfferAutoConnect goes through the same two click methods, so an automatic attempt behaves like a
 * tapped one.
 */
#include "gui/DongleChooserMenu.h"

#include "ble/CentralZeltoScript.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiAnimator.h"
#include "gui/CentralScript.h"
#include "gui/HelpMenu.h"
#include "gui/NotificationShower.h"

namespace Orbenix::GUI {
namespace {

void Play(engine::ui::UiAnimator* a, std::string_view state) {
    if (a) a->Play(state);
}

void Show(engine::GameObject* o, bool show) {
    if (o) o->SetActive(show);
}

}  // namespace

// Stores a key of the address once a connection is really made, so a failed attempt does not
// replace the dongle that "last" refers to.
void DongleChooserMenu::Awake() {
    // The main screen is away while a dongle connects: the change is heard all the same.
    connected_ = BleCommunication::CentralZeltoScript::OnConnectedChange.Connect([this](bool isConnected) {
        const BleCommunication::CentralZeltoScript* link = centralScript ? centralScript->centralZeltoScript : nullptr;
        if (isConnected && link && !link->Address.empty())
            engine::PlayerPrefs::SetInt(kLastDongleKey, AddressKey(link->Address));
    });
}

int DongleChooserMenu::AddressKey(std::string_view address) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (char c : address) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // Dropping the top bit keeps the key from being negative. A hash of 0 becomes 1, so no address
    // can match the default of 0 that OfferAutoConnect reads when nothing is stored.
    const int key = static_cast<int>(h & 0x7FFFFFFFu);
    return key == 0 ? 1 : key;  // 0 is "none remembered"
}

void DongleChooserMenu::OfferAutoConnect(BleCommunication::CentralPeripheralButtonScript& entry) {
    if (autoConnect.empty() || autoConnect == "off" || autoConnectHeld || isConnecting || currentDongleButton ||
        !isActiveAndEnabled()) {
        return;
    }
    // "last" compares address keys. Any other setting is taken as a name and must equal the
    // advertised or the shown one exactly.
    const bool wanted = autoConnect == "last"
                            ? engine::PlayerPrefs::GetInt(kLastDongleKey, 0) == AddressKey(entry.DeviceAddress())
                            : autoConnect == entry.DeviceName() || autoConnect == entry.ShownName();
    if (!wanted) return;
    engine::Debug::Log("Connecting to " + std::string(entry.ShownName()) + " by itself (connect.auto = " + autoConnect + ")");
    // This call toggles, but the check above made sure nothing is selected, so here it can only
    // select. Connect needs that selection, hence the order.
    OnBluetoothButtonClicked(&entry);
    OnConnectButtonClicked();
}

void DongleChooserMenu::OnEnable() {
    currentDongleButton = {};
    isConnecting = false;
    stopConnectionClickTimer = -1;
    Play(loadingAnimation, "DoneLoading");
    Show(stopConnectingButton, false);
    ChangeConnectColour();
}

void DongleChooserMenu::ChangeConnectColour() {
    // With too few colours in the list the button keeps the one it has.
    const std::size_t i = currentDongleButton ? 1 : 0;
    if (connectButton && i < buttonColours.size()) connectButton->color = buttonColours[i];
}

// The old entry is unmarked first, so at most one is marked. A tap on the selected entry clears
// the selection.
void DongleChooserMenu::OnBluetoothButtonClicked(BleCommunication::CentralPeripheralButtonScript* clicked) {
    BleCommunication::CentralPeripheralButtonScript* selected = currentDongleButton.get();
    if (selected) selected->MarkUnmarkButton(false);
    if (selected && selected == clicked) {
        currentDongleButton = {};
        ChangeConnectColour();
        return;
    }
    currentDongleButton = clicked;
    if (clicked) clicked->MarkUnmarkButton(true);
    ChangeConnectColour();
    if (helpMenu) helpMenu->ManualClose();
}

void DongleChooserMenu::OnConnectButtonClicked() {
    BleCommunication::CentralPeripheralButtonScript* selected = currentDongleButton.get();
    if (!selected) {
        NotificationShower::Show("Please select a dongle first");
        return;
    }
    if (isConnecting) return;
    if (!selected->DeviceName().starts_with("Zelto")) {
        NotificationShower::Show("Please connect to a Zelto device.");
        return;
    }
    if (centralScript && centralScript->centralZeltoScript) {
        centralScript->centralZeltoScript->TryConnect(selected->DeviceName(), selected->DeviceAddress());
    }
    Show(stopConnectingButton, true);
    isConnecting = true;
    stopConnectionClickTimer = -1;  // the stop button of this attempt starts from its first tap
    Play(loadingAnimation, "Initialize");
    connectionTimer = engine::Time::time();
}

void DongleChooserMenu::Update() {
    if (!isConnecting || connectionTimer < 0) return;
    // Started at 100 with a limit of 10, the attempt still runs at 110 and is given up in the
    // first update after that.
    if (engine::Time::time() <= connectionTimer + maxConnectionTime) return;
    if (centralScript) centralScript->StopConnect(false);
    BackToIdle();
    connectionTimer = -1;
}

void DongleChooserMenu::OnStopConnectClicked() {
    if (!isConnecting) {
        Show(stopConnectingButton, false);
        return;
    }
    const float now = engine::Time::time();
    // With a timeout of 2, a tap at 50 arms the button and one at 52 stops the attempt, while one
    // at 53 counts as a first tap again.
    const bool firstTap = stopConnectionClickTimer < 0 || now > stopConnectionClickTimer + stopConnectionTimeout;
    if (firstTap) {
        stopConnectionClickTimer = now;
        NotificationShower::Show("Tap again to stop connecting");
        return;
    }
    if (centralScript) centralScript->StopConnect(false);
    NotificationShower::Show("Stopped establishing connection.");
    BackToIdle();
    stopConnectionClickTimer = -1;
}

// Leaves the selection alone, so Connect can be tapped again for the same dongle. The callers
// reset their own timers.
void DongleChooserMenu::BackToIdle() {
    Show(stopConnectingButton, false);
    isConnecting = false;
    Play(loadingAnimation, "DoneLoading");
}

}  // namespace Orbenix::GUI
