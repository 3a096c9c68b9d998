/*
 * Searches for dongles over the phone's Bluetooth radio and keeps the on-screen list of those
 * found. Enabling the component or resuming the app leads to Initialize, which starts the radio if
 * needed and then scans; the radio answers through callbacks that add entries, refresh their
 * signal and show restart progress. The scan state is shared through _initialized, isScanning and
 * startTime, and Update ends a search that has run its time. On a development host made-up dongles
 * take the radio's place.
 */
#include "gui/CentralScript.h"

#include <cstdio>
#include <exception>
#include <string>

#include "ble/CentralZeltoScript.h"
#include "engine/Build.h"
#include "engine/Dialogs.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAnimator.h"
#include "gui/DongleChooserMenu.h"
#include "gui/BluetoothButton.h"
#include "gui/NotificationShower.h"
#include "gui/RefreshScanAnimation.h"
#include "gui/SearchFailedPanel.h"
#include "metrics/DeviceInfo.h"

namespace Orbenix::BleCommunication {
namespace {

using engine::Debug::Log;
// What the screens do on the way (initialising, searching again): for someone chasing a problem.
// At info a robot owner follows each event in one line: a dongle found, connected, lost.
void Detail(std::string_view message) { engine::Debug::LogDebug(message); }

constexpr int kRecordType = 255;
constexpr float kRetryAfterEnabling = 2.0f;
constexpr float kScanSettleTime = 2.0f;

constexpr const char* kBluetoothRefusal = "Unfortunately, you need Bluetooth to use Zelto Face with your Zelto robot.";
constexpr const char* kGpsRefusal = "Unfortunately, you need Bluetooth and GPS to use Zelto Face with your Zelto robot.";

engine::BlePlugin& Radio() { return engine::Platform::blePlugin(); }

void Play(engine::ui::UiAnimator* a, std::string_view state) {
    if (a) a->Play(state);
}

void OkLogged() { Log("OK action callback"); }

}  // namespace

// Wraps a callback for the radio or a dialog, which may call back after this component is gone.
// The weak pointer does not prolong the component's life; once self_ has died with it, the call
// does nothing.
template <typename F>
auto CentralScript::Guarded(F f) {
    return [alive = std::weak_ptr<CentralScript* const>(self_), f = std::move(f)](auto&&... args) {
        if (alive.lock()) f(std::forward<decltype(args)>(args)...);
    };
}

CentralScript::CentralScript() : self_(std::make_shared<CentralScript* const>(this)) {}

CentralScript::~CentralScript() = default;

// Removes spaces everywhere, then other blanks at both ends only: " Zelto Dongle7\r\n" becomes
// "ZeltoDongle7". Spaces go first, so a tab behind a leading space is at the edge by the time of
// trimming. A name of blanks alone gives an empty string.
std::string CentralScript::CleanName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c != ' ') out += c;
    }
    auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t b = 0, e = out.size();
    while (b < e && blank(out[b])) ++b;
    while (e > b && blank(out[e - 1])) --e;
    return out.substr(b, e - b);
}

// Two upper-case digits per byte, high half first, without separators: the bytes 10 and 243 give
// "0AF3".
std::string CentralScript::BytesToString(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// ---- lifecycle -----------------------------------------------------------------------------

void CentralScript::OnEnable() {
    Detail("[CENTRALSCRIPT] On Enable....");
    if (!centralZeltoScript) {
        Detail("[CENTRALSCRIPT] Fetching CentralZeltoScript");
        centralZeltoScript = scene().FindObjectOfType<CentralZeltoScript>();
    }
    // A negative start time means no search is being timed; Update does nothing until DoScan sets
    // it.
    startTime = -1;
    // A label the layout filled stays as it is when the app did not say its version.
    if (appVersion && !engine::SystemInfo::appVersion().empty()) appVersion->text = std::string(engine::SystemInfo::appVersion());
    Initialize();
}

void CentralScript::OnDisable() {
    if (isScanning) Radio().StopScan();
}

void CentralScript::OnApplicationPause(bool paused) {
    if (paused) {
        Radio().PauseMessages(true);
        if (isScanning) {
            Radio().StopScan();
            isScanning = false;
        }
        return;
    }
    // Messages are let through again before Initialize, whose new search depends on the radio's
    // callbacks.
    Radio().PauseMessages(false);
    Initialize();
}

void CentralScript::OnApplicationQuit() {
    Radio().StopScan();
    isScanning = false;
    Radio().DeInitialize([] { Log("Successfully de-initialized bluetooth plugin"); });
}

void CentralScript::Update() {
    // With a start at 10 and a totalSearchTime of 30, this passes on the first frame after 40.
    // Resetting startTime below makes it happen once per search.
    if (!isScanning || startTime < 0 || engine::Time::time() <= startTime + totalSearchTime) return;
    startTime = -1;
    // The flush comes before the count is read, so dongles it reports at once still keep the
    // failure panel away.
    Radio().FlushScan(Guarded([this](std::string_view a, std::string_view n) { AddPeripheralCallback(a, n); }));
    Radio().StopScan();
    if (zeltoDevicesCount == 0 && searchFailedMenu) searchFailedMenu->SetActive(true);
}

// ---- searching -----------------------------------------------------------------------------

void CentralScript::Initialize() {
    if (searchFailedMenu) searchFailedMenu->SetActive(false);
    if (engine::Build::isDevelopmentHost()) {
        FakeScan();
        return;
    }
    // No scan is started here: the radio's success callback does that once it is ready.
    if (!_initialized) {
        InitializeScanner();
        return;
    }
    try {
        Detail("[CENTRALSCRIPT] Already Initialized...");
        // Read before RemovePeripherals, which sets the count back to zero.
        const int found = zeltoDevicesCount;
        RemovePeripherals();
        // After an empty search, and on every repeated search of a development build, the radio
        // restarts Bluetooth first.
        StartRoutine(DoScan(found > 0 && !engine::Build::isDevelopment()));
    } catch (const std::exception& e) {
        Log(std::string("[CENTRALSCRIPT] Error: ") + e.what());
        // Clearing the flag first is needed, since InitializeScanner returns at once while it is
        // set.
        _initialized = false;
        InitializeScanner();
    }
}

void CentralScript::InitializeScanner() {
    Detail("[CENTRALSCRIPT] Initializing");
    if (_initialized) {
        Detail("[CENTRALSCRIPT] Already initialized. Skipping initialization.");
        return;
    }
    // Without the permission _initialized stays false, so the next Initialize, for instance on
    // return from the settings, tries again.
    if (!EnsureLocationPermission()) return;
    if (bluetoothButton) bluetoothButton->OnStatusChanged(Radio().IsBluetoothEnabled(), true);
    Radio().Initialize(
        true, false, Guarded([this] {
            // Set only on success; until then each Initialize goes back to starting the radio. The
            // scan that follows passes true, so it does not show the restart panel.
            _initialized = true;
            StartRoutine(DoScan(true));
        }),
        Guarded([this](std::string_view message) {
            Detail("############");
            Log(message);
            // Other errors are only logged. Bluetooth being off shuts the radio down first, and
            // the user is asked from the callback of that shutdown.
            if (message.find(kBluetoothNotEnabled) == std::string_view::npos) return;
            Radio().DeInitialize(Guarded([this] {
                // Has to be cleared before the question: the "Yes" answer ends in Initialize,
                // which would otherwise skip starting the radio.
                _initialized = false;
                RemovePeripherals();
                Detail("Initialize Error");
                AndroidHardwareConfirmation();
            }));
        }));
}

// Returns at once with the answer. When the permission is missing it only explains where to grant
// it, and the caller must give up its attempt.
bool CentralScript::EnsureLocationPermission() {
    Detail("[CENTRALSCRIPT] Ensuring location permision...");
    if (Radio().HasLocationPermission()) return true;
    engine::Dialog d;
    d.title = "Almost there...";
    d.message =
        "To allow the Zelto Face app to run please go to:\nSettings > Applications > Zelto Face > Permissions\nOnce in "
        "there, turn ON the \"Location\" permission toggle.\n\nCan't find your settings?\nWrite us at " +
        supportContact;
    d.AddButton("OK", OkLogged);
    engine::Platform::dialogs().Show(std::move(d));
    return false;
}

void CentralScript::AndroidHardwareConfirmation() {
    std::string refusal = kBluetoothRefusal, title = "Bluetooth disabled!";
    if (Metrics::DeviceInfo::GetAndroidAPILevel() == 21) {
        refusal = kGpsRefusal;
        title = "Bluetooth and GPS disabled!";
    }
    engine::Dialog d;
    d.title = title;
    d.message =
        "The bluetooth on the device is currently disabled. The app requires the bluetooth to be turned on. Would you "
        "like to enable it?";
    // The text is captured by value because the button can be pressed long after this function has
    // returned.
    d.AddButton("No", Guarded([this, refusal] { ShowErrorMessage(refusal); }));
    d.AddButton("Yes", Guarded([this] {
                    Radio().EnableBluetooth(true);
                    // Nothing here reports when Bluetooth is on, so the retry just waits a fixed
                    // time. If the radio then reports it is still off, its error callback brings
                    // this dialog back.
                    StartRoutine(InitializeAfter(kRetryAfterEnabling));
                }));
    d.SetDismissAction(Guarded([this] { ShowErrorMessage(kGpsRefusal); }));
    engine::Platform::dialogs().Show(std::move(d));
}

void CentralScript::ShowErrorMessage(const std::string& text) {
    engine::Dialog d;
    d.title = "Error";
    d.message = text;
    d.AddButton("OK", OkLogged);
    engine::Platform::dialogs().Show(std::move(d));
}

engine::Routine CentralScript::InitializeAfter(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    Initialize();
}

engine::Routine CentralScript::DoScan(bool isFirst) {
    // Checked again for each scan, because repeated scans skip InitializeScanner and its check.
    if (!EnsureLocationPermission()) co_return;
    // A scan with isFirst false is one where the radio restarts Bluetooth, so the panel with its
    // steps is shown only then.
    if (restartingBluetoothMenu) restartingBluetoothMenu->gameObject().SetActive(!isFirst);
    // A scan still marked as running is stopped before the next begins, so two never overlap.
    if (isScanning) {
        Detail("App was already scanning. Stopping last scan.");
        isScanning = false;
        Radio().StopScan();
    } else if (!isFirst) {
        StepTo(0);
    }
    Log("Starting scan.");
    isScanning = true;
    Play(loadingAnimator, "Initialize");
    if (refreshScanAnimation) refreshScanAnimation->StartScan();
    // One callback serves both the peripherals the radio already knows and those the scan finds; a
    // dongle reported by both is dropped the second time by its address. Neither call names a
    // service, so picking out dongles is left to the name check in AddPeripheralCallback.
    auto onFound = Guarded([this](std::string_view a, std::string_view n) { AddPeripheralCallback(a, n); });
    Radio().RetrieveListOfPeripheralsWithServices({}, onFound);
    Radio().ScanForPeripheralsWithServices(
        {}, onFound,
        Guarded([this](std::string_view a, std::string_view n, int rssi, std::span<const std::uint8_t>) {
            UpdateRssiCallback(a, n, rssi);
        }),
        Guarded([this](std::string_view status) { StatusChangedCallback(status); }), false, kRecordType, isFirst);
    // From here Update counts the search time.
    startTime = engine::Time::time();
    co_await engine::WaitForSeconds{kScanSettleTime};
}

void CentralScript::FakeScan() {
    Detail("[CENTRALSCRIPT] Fake scanning started...");
    RemovePeripherals();
    const int count = engine::Random::Range(3, 11);
    for (int i = 0; i < count; ++i) {
        char address[32];
        // The first character differs for each i, or the entries would be dropped as duplicates.
        // There are ten letters, so count must not exceed 10.
        std::snprintf(address, sizeof address, "%c7:2B:B2:3C:0E:7E", "ABCDEFGHIJ"[i]);
        // Takes the same path as a real find, so filtering, sorting and the auto-connect offer run
        // here too.
        AddPeripheralCallback(address, "ZeltoDongle" + std::string(kFakeSuffixes[i]));
    }
}

// ---- the list ------------------------------------------------------------------------------

void CentralScript::AddPeripheralCallback(std::string_view address, std::string_view rawName) {
    // The list is created on the first report, so other methods check that it exists before
    // reading it.
    if (!_peripheralList) _peripheralList.emplace();
    const std::string name = CleanName(rawName);
    // Tested on the cleaned name, so stray spaces in what a dongle sends do not hide it.
    if (!name.starts_with(kDonglePrefix)) return;
    Play(loadingAnimator, "DoneLoading");
    if (_peripheralList->count(address)) return;  // one entry per address: the first name stays

    Log("### Device found. Name: " + name + " MAC: " + std::string(address) + " ###");
    if (engine::Build::isDevelopment()) Log("Adding a new button for device " + name);
    // The address is not recorded in this case, so a later report of the same dongle tries again.
    if (!buttonTemplate || !panelScrollContents) {
        engine::Debug::LogWarning("[CENTRALSCRIPT] No list to show " + name + " in");
        return;
    }
    engine::GameObject& copy = scene().Instantiate(buttonTemplate->gameObject(), panelScrollContents);
    copy.SetActive(true);
    auto* entry = copy.GetComponent<CentralPeripheralButtonScript>();
    if (!entry) return;
    // Must come before InsertInSorted, which compares the name and address set here.
    entry->SetDeviceInfo(name, address, dongleChooserMenu);
    copy.SetLocalScale(engine::Vec3::one());
    copy.SetLocalPosition(engine::Vec3{});
    _peripheralList->emplace(std::string(address), PeripheralButtonRef(entry));
    if (name.find(kDonglePrefix) != std::string::npos) {
        InsertInSorted(*entry);
        ++zeltoDevicesCount;
    }
    // Comes last, when the entry is already recorded and in its place in the list.
    if (dongleChooserMenu) dongleChooserMenu->OfferAutoConnect(*entry);
}

// By name as shown, then address: the list keeps one order whatever order the dongles answer in.
void CentralScript::InsertInSorted(CentralPeripheralButtonScript& entry) {
    // Counts the entries that sort before the new one and uses that count as its position: with A
    // and C listed, B counts 1 and lands between them. The new entry is already in the map, so it
    // is skipped, as are destroyed ones.
    std::size_t before = 0;
    for (const auto& [address, ref] : *_peripheralList) {
        const CentralPeripheralButtonScript* other = ref.get();
        if (!other || other == &entry) continue;
        // Pairs compare by name first; the address decides only between equal names.
        const auto mine = std::pair{entry.ShownName(), std::string_view(entry.DeviceAddress())};
        if (std::pair{other->ShownName(), std::string_view(other->DeviceAddress())} < mine) ++before;
    }
    entry.gameObject().SetSiblingIndex(before);
}

void CentralScript::UpdateRssiCallback(std::string_view address, std::string_view, int rssi) {
    if (!_peripheralList) return;
    auto it = _peripheralList->find(address);
    // Readings also come for devices the name check turned away, and for entries destroyed since;
    // both are ignored.
    if (it == _peripheralList->end() || !it->second) return;
    // A dongle advertises many times a second, and its "Device found" line has said it is there.
    Detail("Updating RSSI");
    it->second->UpdateRssi(rssi);
}

void CentralScript::RemovePeripherals() {
    if (_peripheralList) {
        for (auto& [address, entry] : *_peripheralList) {
            // An entry may already have been destroyed elsewhere; its reference then reads as none
            // and only the map's record is cleared.
            if (CentralPeripheralButtonScript* e = entry.get()) scene().Destroy(e->gameObject());
        }
        _peripheralList->clear();
    }
    // Kept in step with the list, since Update and Initialize take zero to mean an empty search.
    zeltoDevicesCount = 0;
}

// ---- status reports ------------------------------------------------------------------------

void CentralScript::StepTo(int step) {
    if (restartingBluetoothMenu) restartingBluetoothMenu->StatusChanged(step);
}

void CentralScript::StatusChangedCallback(std::string_view status) {
    // Passes false for ignore, so the button need not wait for the radio when its state has not
    // changed.
    auto button = [this](bool on) {
        if (bluetoothButton) bluetoothButton->OnStatusChanged(on, false);
    };
    // A Bluetooth restart moves the panel through steps 0 to 3, with switching off and switching
    // on sharing step 1. The button is told "off" on disabling and "on" only from discovery
    // onwards, not while Bluetooth is still being enabled. Unknown statuses change nothing.
    if (status == engine::radio_status::kScanFailed) {
        if (restartingBluetoothMenu) restartingBluetoothMenu->gameObject().SetActive(true);
    } else if (status == engine::radio_status::kStoppingScan) {
        StepTo(0);
    } else if (status == engine::radio_status::kDisablingBluetooth) {
        button(false);
        StepTo(1);
    } else if (status == engine::radio_status::kEnablingBluetooth) {
        StepTo(1);
    } else if (status == engine::radio_status::kStartingDiscovery) {
        button(true);
        StepTo(2);
    } else if (status == engine::radio_status::kStartingSearch) {
        button(true);
        StepTo(3);
    }
}

// ---- connecting ----------------------------------------------------------------------------

void CentralScript::StopConnect(bool) {
    GUI::NotificationShower::Show("Failed to connect to dongle. Please try again.");
    // With the flag down, Update no longer ends this search or shows the failure panel for it.
    isScanning = false;
}

void CentralScript::OnDeviceClicked(std::string_view name, std::string_view address) {
    if (centralZeltoScript) centralZeltoScript->TryConnect(name, address);
}

}  // namespace Orbenix::BleCommunication
