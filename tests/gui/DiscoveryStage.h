/*
 * Wires the discovery components into one scene tree and lets a test play the radio's part.
 * Everything under the main object is built while that object is inactive, and Show then brings it
 * to life in one go. Ready reports a working radio, Discover feeds in sightings, and Listed and
 * Entry read back the entries that result. The link class keeps its shell and the chosen dongle's
 * name in static state, which outlives a test, so the destructor has to clear both.
 */
#pragma once
// The main screen's dongle discovery as a layout would build it, on the stage's fakes (the radio,
// the dialogs, the preferences), with a banner whose text a test reads; the link on its panel
// reports to a recording shell. Release build outside the development host unless a test says
// otherwise.

#include <string>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "engine/Build.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAnimator.h"
#include "gui/BluetoothButton.h"
#include "gui/CentralPeripheralButtonScript.h"
#include "gui/CentralScript.h"
#include "gui/DongleChooserMenu.h"
#include "gui/ErrorStepHolder.h"
#include "gui/HelpMenu.h"
#include "gui/NotificationShower.h"
#include "gui/RefreshScanAnimation.h"
#include "gui/SearchFailedPanel.h"
#include "support/Stage.h"

namespace discoverytest {

using Orbenix::BleCommunication::CentralPeripheralButtonScript;
using Orbenix::BleCommunication::CentralScript;
using Orbenix::BleCommunication::CentralZeltoScript;

// Each pair goes into a colour list as idle first, marked second. The values differ, so a test can
// tell an entry's state from its colour alone.
inline const engine::Color kIdle{0.2f, 0.2f, 0.2f, 1}, kMarked{1, 0.6f, 0, 1};
inline const engine::Color kTextIdle{1, 1, 1, 1}, kTextMarked{0, 0, 0, 1};

// Scene switches are only recorded, in call order, and no scene changes. Messages go on to the
// banner, so text from the link is read through bannerText like text from the other components.
struct RecordingShell : Orbenix::BleCommunication::LinkShell {
    void SwitchScene(int id) override { screens.push_back(id); }
    void ShowMessage(std::string_view m) override { Orbenix::GUI::NotificationShower::Show(m); }
    std::vector<int> screens;
};

// Adds an animator that has just the named states and parameters. The returned reference is to the
// component on the object, so callers may keep its address while the object lives.
inline engine::ui::UiAnimator& Animator(engine::GameObject& o, std::vector<const char*> states,
                                        std::vector<const char*> parameters = {}) {
    auto& a = o.AddComponent<engine::ui::UiAnimator>();
    for (const char* s : states) a.AddState(s, 0);
    for (const char* p : parameters) a.AddParameter(p);
    return a;
}

class DiscoveryStage : public testsupport::Stage {
public:
    DiscoveryStage() {
        // The shell is registered before the link component exists, so the link can report from
        // its first moment.
        CentralZeltoScript::SetShell(&shell);

        auto& bannerObject = scene.CreateObject("Banner");
        banner = &bannerObject.AddComponent<Orbenix::GUI::NotificationShower>();
        banner->messageHolder = &bannerObject.AddComponent<engine::ui::Text>();
        link = &scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();

        // Components added below this object stay dormant until Show, by which time the pointers
        // between them are set.
        main.SetActive(false);
        list = &main.CreateChild("List");
        list->CreateChild("Footer");  // another child of the list, which dongles stay ahead of
        // Both builders must run before the scanner is wired, because it copies the entryTemplate
        // and panel pointers they set.
        BuildTemplate();
        BuildPanel();

        auto& tour = main.CreateChild("HelpTour");
        helpSlide = &tour.CreateChild("Slide0");
        help = &tour.AddComponent<Orbenix::GUI::HelpMenu>();
        // A single slide, at index 0, is enough to see whether the help is open.
        help->slides = {helpSlide};

        auto& refreshObject = main.CreateChild("Refresh");
        refresh = &refreshObject.AddComponent<Orbenix::GUI::RefreshScanAnimation>();
        refresh->refreshButton = &refreshObject.AddComponent<engine::ui::Button>();
        refresh->scanAnimator = &Animator(refreshObject, {"Idle"}, {"IsScanning"});
        refresh->maxScanTime = 10;
        refresh->minAnimationTime = 3;

        auto& bt = main.CreateChild("BluetoothButton");
        bluetooth = &bt.AddComponent<Orbenix::GUI::BluetoothButton>();
        bluetooth->buttonIcon = &bt.AddComponent<engine::ui::Image>();
        bluetooth->button = &bt.AddComponent<engine::ui::Button>();

        failed = &main.CreateChild("SearchFailed");
        failed->SetActive(false);

        auto& chooserObject = main.CreateChild("Chooser");
        chooser = &chooserObject.AddComponent<Orbenix::GUI::DongleChooserMenu>();
        chooser->connectButton = &chooserObject.AddComponent<engine::ui::Image>();
        chooser->loadingAnimation = &Animator(chooserObject, {"DoneLoading", "Initialize"});
        stop = &chooserObject.CreateChild("Stop");
        chooser->stopConnectingButton = stop;
        chooser->buttonColours = {kIdle, kMarked};
        chooser->helpMenu = help;
        // The chooser tests pick their waits around these two limits: 1.5 and 2.5 seconds around
        // the 2, and 9.9 and 10.1 around the 10. Change them together.
        chooser->stopConnectionTimeout = 2;
        chooser->maxConnectionTime = 10;

        auto& scannerObject = main.CreateChild("Scanner");
        scanner = &scannerObject.AddComponent<CentralScript>();
        scanner->dongleChooserMenu = chooser;
        scanner->refreshScanAnimation = refresh;
        scanner->panelScrollContents = list;
        scanner->buttonTemplate = entryTemplate;
        scanner->loadingAnimator = &Animator(scannerObject, {"Idle", "Initialize", "DoneLoading"});
        scanner->searchFailedMenu = failed;
        scanner->restartingBluetoothMenu = panel;
        scanner->bluetoothButton = bluetooth;
        // The chooser and the scanner point at each other. The scanner is created second, so this
        // half of the link can only be set here.
        chooser->centralScript = scanner;
    }
    ~DiscoveryStage() {
        // The chosen dongle's name is static: empty it for the next test the way the app does,
        // with a disconnect asked for by TryConnect.
        if (!CentralZeltoScript::CurrentlyConnectedDevice().empty()) {
            // Marked as connected first, so that TryConnect with empty arguments has a connection
            // to end, even if the test never completed one.
            link->SetConnected(true);
            link->TryConnect({}, {});
            // The fixture gives the radio's answer itself, and only if a handler is there to take
            // it.
            if (radio.onDisconnectDone) radio.onDisconnectDone({});
        }
        // The shell is a member and is destroyed right after this body, while the scene belongs to
        // the base class and goes later. A pointer left in place would dangle.
        CentralZeltoScript::SetShell(nullptr);
    }

    void Show() { main.SetActive(true); }
    std::string bannerText() const { return banner->messageHolder->text; }

    // The entries of the list, in order, by the name they show.
    std::vector<std::string> Listed() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list->childCount(); ++i) {
            const engine::GameObject& c = list->child(i);
            // A destroyed entry can still be among the children until its removal is carried out,
            // so it is skipped here.
            if (c.destroyPending()) continue;
            // Children without the entry component, such as the footer, are passed over.
            if (auto* e = c.GetComponent<CentralPeripheralButtonScript>()) out.push_back(e->DeviceName());
        }
        return out;
    }
    // Counts by the same rules as Listed, so an index means the same entry in both; past the end
    // it gives null. With children A (being destroyed), B, C and the footer, Entry(1) skips A,
    // counts B as 0 and returns C.
    CentralPeripheralButtonScript* Entry(std::size_t index) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < list->childCount(); ++i) {
            auto* e = list->child(i).GetComponent<CentralPeripheralButtonScript>();
            if (!e || list->child(i).destroyPending()) continue;
            if (n++ == index) return e;
        }
        return nullptr;
    }
    // The radio reports a discovery through the scan's handler.
    void Discover(std::string_view address, std::string_view name) { radio.onDiscovered(address, name); }
    // Initialisation succeeds; the first search starts.
    void Ready() {
        // The tree is activated before the radio reports, so the components are running when the
        // answer arrives.
        Show();
        radio.onInitialized();
    }

    RecordingShell shell;
    // These pointers own nothing. They refer to objects and components held by the scene, and the
    // constructor fills them in.
    Orbenix::GUI::NotificationShower* banner = nullptr;
    CentralZeltoScript* link = nullptr;
    engine::GameObject& main = scene.CreateObject("MainScene", "SceneHolder");
    engine::GameObject* list = nullptr;
    CentralPeripheralButtonScript* entryTemplate = nullptr;
    Orbenix::GUI::SearchFailedPanel* panel = nullptr;
    Orbenix::GUI::HelpMenu* help = nullptr;
    engine::GameObject* helpSlide = nullptr;
    Orbenix::GUI::RefreshScanAnimation* refresh = nullptr;
    Orbenix::GUI::BluetoothButton* bluetooth = nullptr;
    engine::GameObject* failed = nullptr;
    Orbenix::GUI::DongleChooserMenu* chooser = nullptr;
    engine::GameObject* stop = nullptr;
    CentralScript* scanner = nullptr;

private:
    void BuildTemplate() {
        // The template hangs under the main object and not under the list, so Listed and Entry
        // never count it. It is inactive, so it does not act as an entry itself.
        auto& t = main.CreateChild("EntryTemplate");
        t.SetActive(false);
        entryTemplate = &t.AddComponent<CentralPeripheralButtonScript>();
        t.AddComponent<engine::ui::Button>();
        entryTemplate->buttonImage = &t.AddComponent<engine::ui::Image>();
        entryTemplate->textName = &t.CreateChild("Name").AddComponent<engine::ui::Text>();
        entryTemplate->textAddress = &t.CreateChild("Address").AddComponent<engine::ui::Text>();
        entryTemplate->textRssi = &t.CreateChild("RssiHolder").CreateChild("Rssi").AddComponent<engine::ui::Text>();
        entryTemplate->buttonColours = {kIdle, kMarked};
        entryTemplate->textColours = {kTextIdle, kTextMarked};
    }
    void BuildPanel() {
        auto& p = main.CreateChild("RestartingBluetooth");
        p.SetActive(false);
        panel = &p.AddComponent<Orbenix::GUI::SearchFailedPanel>();
        panel->minStepAnimationTime = 1;
        // The four steps are labelled S0 to S3 and added in that order, so a label tells a test
        // which step it is looking at.
        for (int i = 0; i < 4; ++i) {
            auto& s = p.CreateChild("Step" + std::to_string(i));
            auto& step = s.AddComponent<Orbenix::GUI::ErrorStepHolder>();
            step.stepLabel = &s.AddComponent<engine::ui::Text>();
            step.stepLabel->text = "S" + std::to_string(i);
            panel->stepsToTake.push_back(&step);
        }
    }
};

}  // namespace discoverytest
