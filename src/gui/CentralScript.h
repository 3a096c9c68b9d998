#pragma once
// The main screen's scanner. When the main screen comes up it brings the radio up as a central,
// makes sure of location permission and Bluetooth (asking through native dialogs), searches for
// totalSearchTime seconds and lists one entry per dongle address, in the order first reported.
// The radio's status reports during a search step the Bluetooth troubleshooting panel and the
// Bluetooth button. In the development host there is no radio: a search lists 3 to 10 made-up
// dongles.
//
// A peripheral is a dongle when its advertised name, every blank removed and then trimmed,
// begins with "Zelto".

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/DongleProtocol.h"
#include "engine/Routine.h"
#include "gui/CentralPeripheralButtonScript.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Text;
class UiAnimator;
}  // namespace engine::ui
namespace Orbenix::GUI {
class BluetoothButton;
class DongleChooserMenu;
class RefreshScanAnimation;
class SearchFailedPanel;
}  // namespace Orbenix::GUI

namespace Orbenix::BleCommunication {

class CentralZeltoScript;

class CentralScript : public engine::Component {
public:
    static constexpr std::string_view kDonglePrefix = "Zelto";
    static constexpr std::string_view kBluetoothNotEnabled = engine::radio_status::kBluetoothNotEnabled;

    GUI::DongleChooserMenu* dongleChooserMenu = nullptr;
    GUI::RefreshScanAnimation* refreshScanAnimation = nullptr;
    engine::GameObject* panelScrollContents = nullptr;
    CentralPeripheralButtonScript* buttonTemplate = nullptr;
    CentralZeltoScript* centralZeltoScript = nullptr;      // found by type when the layout leaves it empty
    engine::ui::UiAnimator* loadingAnimator = nullptr;     // "Initialize" searching, "DoneLoading" a dongle reported
    engine::GameObject* searchFailedMenu = nullptr;
    GUI::SearchFailedPanel* restartingBluetoothMenu = nullptr;
    GUI::BluetoothButton* bluetoothButton = nullptr;
    engine::ui::Text* appVersion = nullptr;
    std::string supportContact = "support@zelto.example";  // ends the location-permission message

    bool _initialized = false;
    float startTime = -1;
    float totalSearchTime = 15;
    int zeltoDevicesCount = 0;
    std::optional<std::map<std::string, PeripheralButtonRef, std::less<>>> _peripheralList;
    bool isScanning = false;

    CentralScript();
    CentralScript(const CentralScript&) = delete;
    ~CentralScript() override;

    void Initialize();
    void StopConnect(bool didFail);
    void OnDeviceClicked(std::string_view name, std::string_view address);
    static std::string BytesToString(std::span<const std::uint8_t> bytes);

    // Every blank removed, then trimmed.
    static std::string CleanName(std::string_view name);
    // The ten suffixes of the development host's made-up dongles.
    static constexpr std::string_view kFakeSuffixes[10] = {"RED", "BLU", "GRN", "YEL", "PNK",
                                                           "ORG", "PUR", "TEA", "GRY", "LIM"};

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void InitializeScanner();
    bool EnsureLocationPermission();
    void AndroidHardwareConfirmation();
    void ShowErrorMessage(const std::string& text);
    engine::Routine DoScan(bool isFirst);
    engine::Routine InitializeAfter(float seconds);
    void FakeScan();
    void RemovePeripherals();
    void InsertInSorted(CentralPeripheralButtonScript& entry);

    void AddPeripheralCallback(std::string_view address, std::string_view name);
    void UpdateRssiCallback(std::string_view address, std::string_view name, int rssi);
    void StatusChangedCallback(std::string_view status);
    void StepTo(int step);

    // A handler for the radio or a dialog that does nothing once this scanner is gone.
    template <typename F>
    auto Guarded(F f);

    std::shared_ptr<CentralScript* const> self_;
};

}  // namespace Orbenix::BleCommunication
