/*
 * Builds the widgets of the dongle area and connects them to the components that drive them. Build
 * hides the area, then runs one helper per group of widgets. The helpers share a
 * DongleChooserParts: each stores what it made there, and the later ones read it, so the chooser
 * needs the connect and stop buttons to exist and the scanner needs the chooser, the list and the
 * troubleshooting panel. Click handlers that need both chooser and scanner are subscribed last,
 * before the area is shown again. From then on StackedList places the entries anew in each late
 * update.
 */
#include "gui/DongleChooserLayout.h"

#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAnimator.h"
#include "gui/BluetoothButton.h"
#include "gui/CentralPeripheralButtonScript.h"
#include "gui/CentralScript.h"
#include "gui/DongleChooserMenu.h"
#include "gui/DongleConnectMenuResizer.h"
#include "gui/ErrorStepHolder.h"
#include "gui/LayoutKit.h"
#include "gui/RefreshScanAnimation.h"
#include "gui/SearchFailedPanel.h"

namespace Orbenix::GUI {
namespace {

using engine::Color;
using engine::GameObject;
using engine::ui::AnimatedProperty;
using engine::ui::Ease;
using engine::ui::TextAnchor;
using engine::ui::UiAnimator;
namespace Kit = LayoutKit;

// Also the colour the Bluetooth button is built with, before BluetoothButton picks between the
// two.
constexpr Color kBluetoothOn{0.25f, 0.55f, 1.0f, 1};
constexpr Color kBluetoothOff{0.40f, 0.42f, 0.48f, 1};
// Used for the height of the notice and for the room the resizer gives it, so the two stay in
// agreement.
constexpr float kSearchFailedHeight = 56;

// Step reads this by row index, and the panel builds rows 0 to 3: a step added or removed here
// needs the loop in TroubleshootingPanel changed too.
constexpr const char* kStepLabels[] = {"Stopping the search", "Turning Bluetooth off", "Turning Bluetooth on",
                                       "Searching again"};

// One list entry: name on the left, address and signal (development builds) on the right.
BleCommunication::CentralPeripheralButtonScript& EntryTemplate(GameObject& parent) {
    // The template is a child of the list and not of Entries, so StackedList gives it no row. It
    // stays inactive.
    engine::ui::Image& panel = Kit::Panel(parent, "DongleEntry", Place::Band(true, 0, DongleChooserLayout::kEntryHeight),
                                          Palette::kButton, 12);
    GameObject& o = panel.gameObject();
    o.SetActive(false);
    o.AddComponent<engine::ui::Button>();
    auto& entry = o.AddComponent<BleCommunication::CentralPeripheralButtonScript>();
    entry.buttonImage = &panel;
    // The name stops 200 short of the right edge, which keeps that strip free for the address in
    // the upper half of the row and the signal in the lower half.
    entry.textName = &Kit::Label(o, "Name", Place::Fill({0, 0}, {1, 1}, {20, 0}, {200, 0}), "", 26, Palette::kText,
                                 TextAnchor::MiddleLeft);
    // One line per dongle: a long name ends in an ellipsis instead of running over the row.
    entry.textName->wrap = false;
    entry.textName->elide = true;
    entry.textAddress = &Kit::Label(o, "Address", Place::Fill({0, 0.5f}, {1, 1}, {0, 0}, {16, 2}), "", 15,
                                    Palette::kMuted, TextAnchor::MiddleRight);
    GameObject& rssi = Kit::Widget(o, "Signal", Place::Fill({0, 0}, {1, 0.5f}, {0, 2}, {16, 0}));
    entry.textRssi = &Kit::Label(rssi, "Rssi", Place::Fill(), "", 15, Palette::kMuted, TextAnchor::MiddleRight);
    // Same order as the chooser's own pair: the plain colour first, the accent second. The text
    // turns dark on the accent so that it stays readable.
    entry.buttonColours = {Palette::kButton, Palette::kAccent};
    entry.textColours = {Palette::kText, Palette::kDark};
    return entry;
}

// Builds one row of the troubleshooting panel: spinner at the left, label in the middle, tick at
// the right. Each has its own animator, so the text can be lit while the spinner runs and the tick
// is still invisible.
ErrorStepHolder& Step(GameObject& parent, int index) {
    // Rows start at 110, 168, 226 and 284 from the top. Each is 48 high, which leaves 10 between
    // them, and the first clears the header, which ends at 18 + 84 = 102.
    GameObject& row = Kit::Widget(parent, "Step" + std::to_string(index), Place::Band(true, 110 + 58.0f * static_cast<float>(index), 48, 24));
    auto& step = row.AddComponent<ErrorStepHolder>();
    // The side insets leave room for the neighbours: the spinner ends at 24 + 36 = 60, before the
    // label's 64, and the tick takes 8 + 40 = 48 of the 56 at the right.
    engine::ui::Text& label = Kit::Label(row, "Label", Place::Fill({0, 0}, {1, 1}, {64, 0}, {56, 0}), kStepLabels[index], 22,
                                         Palette::kText, TextAnchor::MiddleLeft);
    step.stepLabel = &label;

    auto& text = row.AddComponent<UiAnimator>();
    // A waiting step is dimmed to 0.35 and not hidden, so the user can read the whole list of
    // steps from the start.
    text.AddState("Waiting", 0).Track(label.gameObject(), AnimatedProperty::Alpha, {{0, 0.35f}});
    text.AddState("TextAppear", 0.4f).Track(label.gameObject(), AnimatedProperty::Alpha, {{0.4f, 1, Ease::Smooth}}, true);
    step.textAnimator = &text;
    step.loadingAnimator = &Kit::LoadingIndicator(row, "Loading", Place::Corner({0, 0.5f}, {24, 0}, {36, 36}));

    engine::ui::Text& tick = Kit::Label(row, "Tick", Place::Corner({1, 0.5f}, {-8, 0}, {40, 40}), "\xE2\x9C\x93", 30,
                                        Palette::kAccent, TextAnchor::MiddleCenter);
    auto& done = tick.gameObject().AddComponent<UiAnimator>();
    // The tick is hidden through its alpha and its object stays active, so the animator on that
    // same object can still fade it in.
    done.AddState("StepNotStarted", 0).Track(tick.gameObject(), AnimatedProperty::Alpha, {{0, 0}});
    done.AddState("StepDone", 0.3f).Track(tick.gameObject(), AnimatedProperty::Alpha, {{0.3f, 1, Ease::Smooth}}, true);
    step.completedAnimator = &done;
    return step;
}

}  // namespace

// Works out the whole stack again every time, so adding, removing, hiding or reordering entries
// needs no call to this class. With heights of 56 and gaps of 8, three shown entries sit at 0, -64
// and -128.
void StackedList::LateUpdate() {
    float y = 0;
    GameObject& self = gameObject();
    for (std::size_t i = 0; i < self.childCount(); ++i) {
        GameObject& c = self.child(i);
        auto* t = c.GetComponent<engine::ui::RectTransform>();
        // A skipped child does not advance y, so the entries below close the gap at once, even
        // while a destroyed one is still among the children.
        if (!t || !c.activeSelf() || c.destroyPending()) continue;
        // Anchored to both upper corners of the parent, so a width delta of 0 means the parent's
        // full width and y counts down from its top edge.
        t->anchorMin = {0, 1};
        t->anchorMax = {1, 1};
        t->pivot = {0.5f, 1};
        t->anchoredPosition = {0, -y};
        t->sizeDelta = {0, itemHeight};
        y += itemHeight + spacing;
    }
    if (!scroll) return;
    // The loop adds a gap after the last entry too, which is taken off here: three entries leave y
    // at 192 and give a height of 184. With nothing shown the height is 0 and not minus one gap.
    scroll->contentHeight = y > 0 ? y - spacing : 0;
    scroll->ScrollBy(0);  // in range and the bar up to date this frame, whichever updated first
}

namespace {

// The list: entries stack in a clipped viewport that leaves a strip at the right for the scroll
// bar, and takes touches between the entries so a drag can start anywhere on the list.
GameObject& ListViewport(GameObject& list, DongleChooserParts& out) {
    constexpr float kBar = DongleChooserLayout::kScrollbarWidth;
    // The right inset is the bar's width of 8 plus a gap of 6, so entries end 14 before the list's
    // edge.
    engine::ui::Image& viewportImage = Kit::Panel(list, "Viewport", Place::Fill({0, 0}, {1, 1}, {}, {kBar + 6, 0}), Palette::kClear, 0);
    GameObject& viewport = viewportImage.gameObject();
    viewport.AddComponent<engine::ui::RectMask>();
    GameObject& entries = Kit::Widget(viewport, "Entries", Place::Fill());
    auto& scroll = viewport.AddComponent<engine::ui::ScrollRect>();
    scroll.content = entries.GetComponent<engine::ui::RectTransform>();
    // One wheel step is an entry and its gap, 64, so the wheel moves the list by whole rows.
    scroll.wheelStep = DongleChooserLayout::kEntryHeight + DongleChooserLayout::kEntrySpacing;
    // Has to sit on Entries, because StackedList lays out the children of its own object.
    auto& stack = entries.AddComponent<StackedList>();
    stack.itemHeight = DongleChooserLayout::kEntryHeight;
    stack.spacing = DongleChooserLayout::kEntrySpacing;
    stack.scroll = &scroll;
    out.entries = &entries;
    out.scroll = &scroll;

    engine::ui::Image& track =
        Kit::Panel(list, "Scrollbar", Place::Fill({1, 0}, {1, 1}, {-kBar, 0}, {}), {1, 1, 1, 0.08f}, kBar / 2);
    // Neither the track nor the handle takes touches: the bar shows the position, and dragging is
    // done on the viewport.
    track.raycastTarget = false;
    engine::ui::Image& handle = Kit::Panel(track.gameObject(), "Handle", Place::Fill(), Palette::kMuted, kBar / 2);
    handle.raycastTarget = false;
    scroll.scrollbar = &track.gameObject();
    scroll.handle = handle.gameObject().GetComponent<engine::ui::RectTransform>();
    // Starts hidden, as an empty list has nothing to scroll.
    track.gameObject().SetActive(false);
    out.scrollbar = &track.gameObject();
    return viewport;
}

// The notice of an empty search sits under the list, and the viewport gives it room while it shows.
void SearchFailedNotice(GameObject& list, GameObject& viewport, DongleChooserParts& out) {
    engine::ui::Text& notice =
        Kit::Label(list, "SearchFailed", Place::Band(false, 0, kSearchFailedHeight),
                   "No dongle found. Is the robot switched on? Tap \xE2\x86\xBB to search again.", 20, Palette::kMuted,
                   TextAnchor::MiddleCenter);
    GameObject& searchFailed = notice.gameObject();
    searchFailed.SetActive(false);
    out.searchFailed = &searchFailed;

    // The resizer is on the list and not on the notice, so it stays active while the notice it
    // watches is hidden.
    auto& resizer = list.AddComponent<DongleConnectMenuResizer>();
    resizer.connectionStep = &searchFailed;
    resizer.scrollTransform = viewport.GetComponent<engine::ui::RectTransform>();
    resizer.defaultOffset = 0;
    // While the notice shows, the viewport gives up its height and one entry gap: 56 + 8 = 64.
    resizer.helpMenuActiveOffset = kSearchFailedHeight + DongleChooserLayout::kEntrySpacing;
    out.resizer = &resizer;
}

// Connect, stop, and the connection's indicator, which it returns.
UiAnimator& ConnectBand(GameObject& band, DongleChooserParts& out) {
    // Laid out from the left with gaps of 16: Connect covers 0 to 200, Stop 216 to 416, and the
    // indicator starts at 432.
    out.connectButton = &Kit::MakeButton(band, "ConnectButton", Place::Corner({0, 0.5f}, {0, 0}, {200, 56}), "Connect");
    out.stopButton = &Kit::MakeButton(band, "StopButton", Place::Corner({0, 0.5f}, {216, 0}, {200, 56}), "Stop");
    // DongleChooserMenu shows it when an attempt starts and hides it when the attempt ends.
    out.stopButton->gameObject().SetActive(false);
    return Kit::LoadingIndicator(band, "Connecting", Place::Corner({0, 0.5f}, {432, 0}, {44, 44}));
}

// Refresh: the icon pulses while a search runs.
void RefreshButton(GameObject& slot, DongleChooserParts& out) {
    out.refreshButton = &Kit::MakeButton(slot, "RefreshButton", Place::Fill(), "\xE2\x86\xBB", Palette::kButton, 28);
    GameObject& r = out.refreshButton->gameObject();
    auto& pulse = r.AddComponent<UiAnimator>();
    // Both transitions below test this one parameter: true leads from Idle to Searching, false
    // leads back.
    pulse.AddParameter(RefreshScanAnimation::kScanningParameter);
    pulse.AddState("Idle", 0.2f)
        .Track(r, AnimatedProperty::Alpha, {{0.2f, 1, Ease::Smooth}}, true)
        .TransitionTo("Searching", RefreshScanAnimation::kScanningParameter, true, false);
    // The first and last keys are both 1, so the repeat has no visible jump. The icon is faintest,
    // at 0.35, halfway through the 1.2 seconds.
    pulse.AddState("Searching", 1.2f, true)
        .Track(r, AnimatedProperty::Alpha, {{0, 1}, {0.6f, 0.35f, Ease::Smooth}, {1.2f, 1, Ease::Smooth}})
        .TransitionTo("Idle", RefreshScanAnimation::kScanningParameter, false, false);
    auto& refresh = r.AddComponent<RefreshScanAnimation>();
    refresh.refreshButton = out.refreshButton;
    refresh.scanAnimator = &pulse;
    refresh.maxScanTime = 10;
    refresh.minAnimationTime = 2;
    out.refresh = &refresh;
}

void BluetoothToggle(GameObject& slot, DongleChooserParts& out) {
    engine::ui::Button& bt = Kit::MakeButton(slot, "BluetoothButton", Place::Fill(), "BT", kBluetoothOn, 18);
    auto& bluetooth = bt.gameObject().AddComponent<BluetoothButton>();
    bluetooth.enabledColor = kBluetoothOn;
    bluetooth.disabledColor = kBluetoothOff;
    bluetooth.buttonIcon = bt.GetComponent<engine::ui::Image>();
    bluetooth.button = &bt;
    bluetooth.maxWaitTime = 5;
    // The handler holds a reference to a component on the button's own object, so the two share
    // one lifetime.
    bt.onClick.Subscribe([&bluetooth] { bluetooth.OnClick(); });
    out.bluetooth = &bluetooth;
}

// The troubleshooting panel over the whole area.
void TroubleshootingPanel(GameObject& panelObject, DongleChooserParts& out) {
    panelObject.SetActive(false);
    // Opaque: nothing of the list or the search beneath shows through while it works.
    engine::Color opaque = Palette::kPanel;
    opaque.a = 1;
    Kit::Panel(panelObject, "Background", Place::Fill(), opaque, 18);
    auto& troubleshooting = panelObject.AddComponent<SearchFailedPanel>();
    troubleshooting.headerLabel =
        &Kit::Label(panelObject, "Header", Place::Band(true, 18, 84, 24), "", 22, Palette::kText, TextAnchor::UpperLeft);
    // The order of pushing is the order of the steps: position i in stepsToTake carries label i.
    for (int i = 0; i < 4; ++i) troubleshooting.stepsToTake.push_back(&Step(panelObject, i));
    troubleshooting.minStepAnimationTime = 0.8f;
    engine::ui::Button& close =
        Kit::MakeButton(panelObject, "CloseButton", Place::Corner({1, 0}, {-24, 24}, {140, 52}), "Close");
    close.onClick.Subscribe([&troubleshooting] { troubleshooting.OnClick(); });
    out.troubleshooting = &troubleshooting;
}

// Must run after ConnectBand, since it dereferences both buttons.
void Chooser(GameObject& area, UiAnimator& connecting, HelpMenu* mainTour, DongleChooserParts& out) {
    auto& chooser = area.AddComponent<DongleChooserMenu>();
    // The chooser gets only the image, to recolour it. The click itself is subscribed in Build.
    chooser.connectButton = out.connectButton->GetComponent<engine::ui::Image>();
    chooser.loadingAnimation = &connecting;
    chooser.stopConnectingButton = &out.stopButton->gameObject();
    // Index 0 is shown with no dongle selected, index 1 with one selected.
    chooser.buttonColours = {Palette::kButton, Palette::kAccent};
    chooser.stopConnectionTimeout = 2;
    chooser.helpMenu = mainTour;
    chooser.maxConnectionTime = 10;
    out.chooser = &chooser;
}

// Runs last of the helpers, because it reads what nearly all the others left in the parts.
void Scanner(GameObject& area, BleCommunication::CentralZeltoScript* link, const std::string& supportContact,
             DongleChooserParts& out) {
    auto& scanner = area.AddComponent<BleCommunication::CentralScript>();
    scanner.dongleChooserMenu = out.chooser;
    scanner.refreshScanAnimation = out.refresh;
    scanner.panelScrollContents = out.entries;
    scanner.buttonTemplate = out.entryTemplate;
    scanner.centralZeltoScript = link;
    scanner.loadingAnimator = &Kit::LoadingIndicator(area, "Searching", Place::Corner({1, 1}, {-134, -16}, {40, 40}));
    scanner.searchFailedMenu = out.searchFailed;
    scanner.restartingBluetoothMenu = out.troubleshooting;
    scanner.bluetoothButton = out.bluetooth;
    scanner.supportContact = supportContact;
    // Chooser and scanner point at each other, so the second half of the link can be set only once
    // the scanner exists.
    out.chooser->centralScript = &scanner;
    out.scanner = &scanner;
}

}  // namespace

DongleChooserParts DongleChooserLayout::Build(const DongleSlots& slots, BleCommunication::CentralZeltoScript* link,
                                              HelpMenu* mainTour, const std::string& supportContact) {
    DongleChooserParts out;
    // With any slot missing nothing is built or changed, and the caller gets parts whose pointers
    // are all null.
    if (!slots.area || !slots.list || !slots.connectButtons || !slots.refreshButtonSlot || !slots.bluetoothButtonSlot ||
        !slots.troubleshootingPanel) {
        return out;
    }
    GameObject& area = *slots.area;
    // Remembered so that an area the caller had hidden stays hidden at the end.
    const bool wasShown = area.activeSelf();
    area.SetActive(false);

    GameObject& viewport = ListViewport(*slots.list, out);
    out.entryTemplate = &EntryTemplate(*slots.list);
    SearchFailedNotice(*slots.list, viewport, out);
    UiAnimator& connecting = ConnectBand(*slots.connectButtons, out);
    RefreshButton(*slots.refreshButtonSlot, out);
    BluetoothToggle(*slots.bluetoothButtonSlot, out);
    TroubleshootingPanel(*slots.troubleshootingPanel, out);
    Chooser(area, connecting, mainTour, out);
    Scanner(area, link, supportContact, out);

    DongleChooserMenu& chooser = *out.chooser;
    BleCommunication::CentralScript& scanner = *out.scanner;
    out.connectButton->onClick.Subscribe([&chooser] { chooser.OnConnectButtonClicked(); });
    out.stopButton->onClick.Subscribe([&chooser] { chooser.OnStopConnectClicked(); });
    out.refreshButton->onClick.Subscribe([&scanner] { scanner.Initialize(); });

    // Over everything else in the area, the search's spinner included.
    slots.troubleshootingPanel->SetSiblingIndex(area.childCount());

    // Stays after the wiring: showing the area can enable the components, which by then need their
    // references and handlers.
    area.SetActive(wasShown);
    return out;
}

}  // namespace Orbenix::GUI
