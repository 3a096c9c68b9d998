/*
 * Fills, colours and reports taps for one entry of the dongle list. SetDeviceInfo writes the name
 * and address once and empties the signal label, which UpdateRssi then rewrites with each reading,
 * while MarkUnmarkButton switches the colours with the selection. Widgets the layout did not set
 * are skipped. The entry also holds a shared token, made on construction and dropped in OnDestroy,
 * through which others can tell whether it still exists.
 */
#include "gui/CentralPeripheralButtonScript.h"

#include <string>

#include "engine/Build.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gui/DongleChooserMenu.h"

namespace Orbenix::BleCommunication {

// The token owns only a heap slot holding this pointer, never the entry itself, so a handle locked
// elsewhere cannot keep the entry alive.
CentralPeripheralButtonScript::CentralPeripheralButtonScript()
    : self_(std::make_shared<CentralPeripheralButtonScript* const>(this)) {}

// A copy is a new entry: its own identity, no click binding yet, references mapped in OnCloned.
CentralPeripheralButtonScript::CentralPeripheralButtonScript(const CentralPeripheralButtonScript& other)
    : Component(other), buttonImage(other.buttonImage), textName(other.textName), textAddress(other.textAddress),
      textRssi(other.textRssi), buttonColours(other.buttonColours), textColours(other.textColours),
      chooserMenu(other.chooserMenu), deviceName_(other.deviceName_), deviceAddress_(other.deviceAddress_),
      self_(std::make_shared<CentralPeripheralButtonScript* const>(this)) {}

// The copy constructor took over the template's pointers; without this mapping a copy would write
// into the template's labels.
void CentralPeripheralButtonScript::OnCloned(const engine::CloneMap& map) {
    buttonImage = map.MapAs(buttonImage);
    textName = map.MapAs(textName);
    textAddress = map.MapAs(textAddress);
    textRssi = map.MapAs(textRssi);
    chooserMenu = map.MapAs(chooserMenu);
}

// The handler captures a bare pointer to this entry, which is why OnDestroy drops the
// subscription.
void CentralPeripheralButtonScript::Awake() {
    if (auto* button = GetComponent<engine::ui::Button>()) click_ = button->onClick.Connect([this] { OnClick(); });
}

void CentralPeripheralButtonScript::OnDestroy() {
    click_.Reset();
    self_.reset();
}

namespace {

// Signal strength as a user reads it: four bars, as many lit as the signal is strong.
std::string SignalBars(int rssi) {
    // For example -65 lights 3 bars and -80 lights 2; anything weaker still lights 1.
    const int lit = rssi >= -60 ? 4 : rssi >= -70 ? 3 : rssi >= -80 ? 2 : 1;
    static constexpr const char* kBars[] = {"\xE2\x96\x82", "\xE2\x96\x84", "\xE2\x96\x86", "\xE2\x96\x88"};
    std::string out = "<color=#EDF0F5>";
    for (int i = 0; i < 4; ++i) {
        // Changes colour before the first unlit bar. With 4 lit this never runs, and the closing
        // tag after the loop ends the first colour.
        if (i == lit) out += "</color><color=#4A4F5A>";
        out += kBars[i];
    }
    return out + "</color>";
}

}  // namespace

std::string_view CentralPeripheralButtonScript::ShownName() const {
    return textName ? std::string_view(textName->text) : deviceName_;
}

void CentralPeripheralButtonScript::SetDeviceInfo(std::string_view deviceName, std::string_view address,
                                                  GUI::DongleChooserMenu* menu) {
    // Development builds show the address and the signal's number; others the signal as bars.
    const bool development = engine::Build::isDevelopment();
    if (textAddress) textAddress->gameObject().SetActive(development);
    if (textRssi && textRssi->gameObject().parent()) {
        engine::GameObject& signal = *textRssi->gameObject().parent();
        signal.SetActive(true);
        if (auto* t = signal.GetComponent<engine::ui::RectTransform>(); t && !development) {
            t->anchorMax = {1, 1};  // the whole height: there is no address above it
            t->sizeDelta = {t->sizeDelta.x, 0};
            t->anchoredPosition = {t->anchoredPosition.x, 0};
            textRssi->fontSize = kBarsSize;
        }
        // Drops text copied from the template until the first reading arrives.
        textRssi->text.clear();
    }

    deviceName_ = std::string(deviceName);
    if (textName) {
        std::string shown = deviceName_;
        // Removes every occurrence, searching on from the same position because the rest of the
        // name has moved up to it.
        for (auto at = shown.find(kNamePrefix); at != std::string::npos; at = shown.find(kNamePrefix, at)) {
            shown.erase(at, kNamePrefix.size());
        }
        textName->text = shown;
    }

    deviceAddress_ = std::string(address);
    if (textAddress) textAddress->text = deviceAddress_;

    // A menu the entry already has, such as one carried over from the template, wins over the
    // argument.
    if (!chooserMenu) chooserMenu = menu;
    MarkUnmarkButton(false);
}

void CentralPeripheralButtonScript::UpdateRssi(int rssi) {
    if (textRssi) textRssi->text = engine::Build::isDevelopment() ? std::to_string(rssi) : SignalBars(rssi);
}

// A colour list too short for the index leaves that colour as it is.
void CentralPeripheralButtonScript::MarkUnmarkButton(bool isMarked) {
    const std::size_t i = isMarked ? 1 : 0;
    if (buttonImage && i < buttonColours.size()) buttonImage->color = buttonColours[i];
    if (textName && i < textColours.size()) textName->color = textColours[i];
}

void CentralPeripheralButtonScript::OnClick() {
    if (chooserMenu) chooserMenu->OnBluetoothButtonClicked(this);
}

}  // namespace Orbenix::BleCommunication
