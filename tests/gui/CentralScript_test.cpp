/*
 * Drives the scanner through a whole session against a fake radio: activation, search, listing,
 * time limit, repeated search, pause and teardown. The tests play the radio by calling its
 * callbacks by hand, and the user by pressing dialog buttons or calling Initialize again. They
 * then compare the list, panels, animator and log with the calls the radio recorded. Order matters
 * throughout: the radio must report itself initialised before a search starts, and de-initialised
 * before the Bluetooth dialog opens. Build kind, system text and app version are set through
 * static calls, so the tests that change the last two put them back.
 */
#include "gui/CentralScript.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "DiscoveryStage.h"
#include "engine/Random.h"
#include "engine/SystemInfo.h"
#include "support/LogCapture.h"

namespace {

using namespace discoverytest;
using testsupport::fakes::FakeDialogs;

// The whole recorded text must match, arguments included, so EnableBluetooth(true) is counted
// under exactly that spelling.
int CountCalls(const testsupport::fakes::FakeBlePlugin& radio, const std::string& call) {
    int n = 0;
    for (const auto& c : radio.calls) n += c == call;
    return n;
}

TEST(CentralScript, ActivationBringsTheRadioUpAsACentralAndTheFirstSearchStartsWhenItIsReady) {
    DiscoveryStage s;
    testsupport::LogCapture log;
    s.Show();
    EXPECT_EQ(s.scanner->centralZeltoScript, s.link);  // found by type
    EXPECT_TRUE(log.Contains("[CENTRALSCRIPT] Fetching CentralZeltoScript"));
    ASSERT_EQ(CountCalls(s.radio, "Initialize"), 1);
    EXPECT_TRUE(s.radio.initializedAsCentral);
    EXPECT_FALSE(s.radio.initializedAsPeripheral);
    EXPECT_FALSE(s.radio.scanning);

    // The test answers for the radio here. Until this callback runs, Initialize has been called
    // but no search is under way.
    s.radio.onInitialized();
    EXPECT_TRUE(s.scanner->_initialized);
    EXPECT_TRUE(s.scanner->isScanning);
    EXPECT_TRUE(s.radio.scanIsFirstSearch);
    EXPECT_EQ(s.radio.scanRecordType, 255);
    EXPECT_FALSE(s.radio.scanRssiOnly);
    EXPECT_EQ(CountCalls(s.radio, "RetrieveListOfPeripheralsWithServices"), 1);
    EXPECT_TRUE(s.scanner->loadingAnimator->IsInState("Initialize"));
    EXPECT_FALSE(s.panel->gameObject().activeSelf());
}

TEST(CentralScript, OnlyNamesThatBeginWithZeltoOnceBlanksAreGoneAreListed) {
    DiscoveryStage s;
    s.Ready();
    struct Case {
        const char* advertised;
        const char* stored;  // nullptr: not listed
    };
    // Blanks go from anywhere in the name, tabs and newlines included, and the rest must then
    // begin with Zelto in that exact case. " Zelto Dongle ABC " becomes ZeltoDongleABC and is
    // listed; MyZelto has the word too late, and ZELTO has the wrong case.
    const Case cases[] = {
        {" Zelto Dongle ABC ", "ZeltoDongleABC"},
        {"\tZeltoDongleTAB\n", "ZeltoDongleTAB"},
        {"Zelto", "Zelto"},
        {"MyZelto", nullptr},
        {"zeltoX", nullptr},
        {"ZELTO", nullptr},
        {"", nullptr},
    };
    std::vector<std::string> expected;
    int address = 0;
    for (const auto& c : cases) {
        // Back to Idle before each name, so that DoneLoading can only come from this case and not
        // from an earlier listed one.
        s.scanner->loadingAnimator->Play("Idle");
        s.Discover("C1:00:00:00:00:0" + std::to_string(address++), c.advertised);
        EXPECT_EQ(s.scanner->loadingAnimator->IsInState("DoneLoading"), c.stored != nullptr) << c.advertised;
        if (c.stored) expected.push_back(c.stored);
    }
    // The accepted names arrive in the order they are shown in (ABC, TAB, Zelto), so the expected
    // list needs no sorting.
    EXPECT_EQ(s.Listed(), expected);
    EXPECT_EQ(s.scanner->zeltoDevicesCount, 3);
    EXPECT_EQ(s.Entry(0)->textName->text, "ABC");  // "ZeltoDongle" is not shown
    EXPECT_TRUE(s.Entry(0)->gameObject().activeInHierarchy());
    EXPECT_EQ(s.Entry(0)->chooserMenu, s.chooser);
}

// The list keeps one order, by the names it shows, whatever order the dongles answer in.
TEST(CentralScript, OneEntryPerAddressKeepsTheFirstNameAndEntriesStayInNameOrder) {
    DiscoveryStage s;
    testsupport::LogCapture log;
    s.Ready();
    s.Discover("CC:00:00:00:00:03", "ZeltoDongleCCC");
    s.Discover("AA:00:00:00:00:01", "ZeltoDongleAAA");
    s.scanner->loadingAnimator->Play("Idle");
    // A known address with a new name makes no second entry and does not rename the first one, yet
    // it still ends the loading animation.
    s.Discover("CC:00:00:00:00:03", "ZeltoDongleRENAMED");
    EXPECT_TRUE(s.scanner->loadingAnimator->IsInState("DoneLoading"));  // played again
    s.Discover("BB:00:00:00:00:02", "ZeltoDongleBBB");
    EXPECT_EQ(s.Listed(), (std::vector<std::string>{"ZeltoDongleAAA", "ZeltoDongleBBB", "ZeltoDongleCCC"}));
    EXPECT_EQ(s.list->child(2).GetComponent<CentralPeripheralButtonScript>()->DeviceAddress(), "CC:00:00:00:00:03");
    // The three dongles take children 0 to 2, which pushes the footer to 3. Sorting must move only
    // the entries.
    EXPECT_EQ(s.list->child(3).name(), "Footer");  // other children stay behind the dongles
    EXPECT_TRUE(log.Contains("### Device found. Name: ZeltoDongleCCC MAC: CC:00:00:00:00:03 ###"));
    EXPECT_FALSE(log.Contains("Adding a new button"));  // development builds only
}

TEST(CentralScript, ASignalReportReachesItsEntryOnly) {
    DiscoveryStage s;
    engine::Build::SetDevelopment(true);
    s.Ready();
    s.Discover("AA:00:00:00:00:01", "ZeltoDongleAAA");
    s.radio.onAdvertising("AA:00:00:00:00:01", "ZeltoDongleAAA", -67, {});
    s.radio.onAdvertising("DD:00:00:00:00:09", "ZeltoDongleDDD", -40, {});  // not listed: nothing happens
    EXPECT_EQ(s.Entry(0)->textRssi->text, "-67");
    EXPECT_TRUE(s.Entry(0)->textRssi->gameObject().parent()->activeSelf());
    EXPECT_EQ(s.Listed().size(), 1u);
}

// A dongle advertises many times a second; a long session was mostly these lines. A robot owner
// reads one line at info for a dongle found, and again at each search that finds it again; every
// signal report is detail.
TEST(CentralScript, AFoundDongleIsOneLineAtInfoEachSearchAndItsSignalReportsAreDebug) {
    DiscoveryStage s;
    s.Ready();
    testsupport::LogCapture log;
    // Gathers every line that is not Debug, so a stray warning or error would break the
    // comparisons below as well.
    auto info = [&log] {
        std::vector<std::string> lines;
        for (const auto& m : log.messages()) {
            if (m.type != engine::LogType::Debug) lines.push_back(m.text);
        }
        return lines;
    };
    auto reports = [&log] {
        std::size_t n = 0;
        for (const auto& m : log.messages()) n += m.type == engine::LogType::Debug && m.text == "Updating RSSI";
        return n;
    };
    s.Discover("AA:00:00:00:00:01", "ZeltoDongleAAA");
    s.Discover("BB:00:00:00:00:02", "ZeltoDongleBBB");
    for (int i = 0; i < 3; ++i) {
        s.radio.onAdvertising("AA:00:00:00:00:01", "ZeltoDongleAAA", -60 - i, {});
        s.radio.onAdvertising("BB:00:00:00:00:02", "ZeltoDongleBBB", -70 - i, {});
    }
    EXPECT_EQ(info(), (std::vector<std::string>{"### Device found. Name: ZeltoDongleAAA MAC: AA:00:00:00:00:01 ###",
                                                "### Device found. Name: ZeltoDongleBBB MAC: BB:00:00:00:00:02 ###"}));
    // Three rounds with one report for each of two dongles make six debug lines.
    EXPECT_EQ(reports(), 6u);
    // The last reports were -62 and -72, which light different numbers of bars. Equal texts would
    // mean that a report went to the wrong entry or to none.
    EXPECT_NE(s.Entry(0)->textRssi->text, s.Entry(1)->textRssi->text) << "every report still reaches its entry";

    // Sixteen seconds carry the first search past its limit of fifteen, and the log is cleared
    // afterwards so that only the second search's lines are compared.
    s.Seconds(16);
    log.Clear();
    s.scanner->Initialize();  // the next search finds it again
    s.Discover("AA:00:00:00:00:01", "ZeltoDongleAAA");
    s.radio.onAdvertising("AA:00:00:00:00:01", "ZeltoDongleAAA", -50, {});
    EXPECT_EQ(info(), (std::vector<std::string>{"Starting scan.",
                                                "### Device found. Name: ZeltoDongleAAA MAC: AA:00:00:00:00:01 ###"}));
}

TEST(CentralScript, ASearchThatFindsNothingShowsTheFailurePanelFifteenSecondsAfterItStarted) {
    for (bool findOne : {false, true}) {
        SCOPED_TRACE(findOne ? "one dongle" : "no dongle");
        DiscoveryStage s;
        // With the scan starting at 1 s, the check after 14.9 s falls at 15.9 s on the clock. A
        // limit counted from zero would already have fired there, so this shows that it counts
        // from the start of the scan.
        s.Seconds(1);  // the scan starts at 1 s
        s.Ready();
        if (findOne) s.Discover("AA:00:00:00:00:01", "ZeltoDongleAAA");
        s.Seconds(14.9f);
        EXPECT_FALSE(s.failed->activeSelf());
        EXPECT_EQ(CountCalls(s.radio, "StopScan"), 0);
        s.Seconds(0.2f);
        // The search ends the same way in both runs, with one FlushScan and one StopScan; only the
        // failure panel depends on whether a dongle was found.
        EXPECT_EQ(s.failed->activeSelf(), !findOne);
        EXPECT_EQ(CountCalls(s.radio, "FlushScan"), 1);
        EXPECT_EQ(CountCalls(s.radio, "StopScan"), 1);
        EXPECT_TRUE(s.scanner->isScanning);  // still marked: the next search stops it first
        // -1 means that no search is being timed, which is why the next 20 seconds bring no second
        // flush.
        EXPECT_EQ(s.scanner->startTime, -1);
        s.Seconds(20);
        EXPECT_EQ(CountCalls(s.radio, "FlushScan"), 1);  // once
    }
}

TEST(CentralScript, ARepeatedSearchAfterAGoodOneEmptiesTheListAndSearchesWithoutARestart) {
    DiscoveryStage s;
    s.Ready();
    s.Discover("AA:00:00:00:00:01", "ZeltoDongleAAA");
    s.Discover("BB:00:00:00:00:02", "ZeltoDongleBBB");
    s.Seconds(16);
    // Opened by hand, because a search that found a dongle leaves the panel closed and there would
    // be nothing for Initialize to hide.
    s.failed->SetActive(true);
    s.scanner->Initialize();
    EXPECT_FALSE(s.failed->activeSelf());
    EXPECT_TRUE(s.Listed().empty());
    EXPECT_EQ(s.scanner->zeltoDevicesCount, 0);
    // A search flagged as the first is one that does not restart Bluetooth, so the troubleshooting
    // panel stays closed too.
    EXPECT_TRUE(s.radio.scanIsFirstSearch);
    EXPECT_FALSE(s.panel->gameObject().activeSelf());
}

TEST(CentralScript, ARepeatedSearchAfterAnEmptyOneRestartsBluetoothAndLeavesTheStepsToTheRadio) {
    DiscoveryStage s;
    testsupport::LogCapture log;
    s.Ready();
    s.Seconds(16);  // nothing found; the scan is still marked as running
    s.scanner->Initialize();
    EXPECT_TRUE(log.Contains("App was already scanning. Stopping last scan."));
    EXPECT_FALSE(s.radio.scanIsFirstSearch);
    EXPECT_TRUE(s.panel->gameObject().activeSelf());
    // The panel is open but has no step yet; the steps come from the radio's status reports,
    // starting with StoppingScan.
    EXPECT_EQ(s.panel->stepToActivate, -1);

    // After a stopped connection the scan is not marked: the panel starts at step 0 at once.
    s.scanner->StopConnect(false);
    s.scanner->Initialize();
    EXPECT_EQ(s.panel->stepToActivate, 0);
    EXPECT_FALSE(s.radio.scanIsFirstSearch);
}

TEST(CentralScript, EveryRepeatedSearchOfADevelopmentBuildRestartsBluetooth) {
    DiscoveryStage s;
    engine::Build::SetDevelopment(true);
    s.Ready();
    s.Discover("AA:00:00:00:00:01", "ZeltoDongleAAA");
    // A dongle was found, which in other builds would give a plain new search. The development
    // build alone accounts for the restart here.
    s.scanner->Initialize();
    EXPECT_FALSE(s.radio.scanIsFirstSearch);
    EXPECT_TRUE(s.panel->gameObject().activeSelf());
}

TEST(CentralScript, StatusReportsStepTheTroubleshootingPanelAndTheBluetoothButton) {
    struct Case {
        const char* status;
        int step;          // -1: unchanged
        int button;        // -1: unchanged, else the state reported to it
    };
    // DisablingBluetooth, for example, puts the panel at step 1 and turns the button's status from
    // true to false. EnablingBluetooth stays at step 1 and leaves the button alone; it is
    // StartingDiscovery that reports Bluetooth as on. An unknown status changes neither.
    const Case cases[] = {
        {"StoppingScan", 0, -1},     {"DisablingBluetooth", 1, 0}, {"EnablingBluetooth", 1, -1},
        {"StartingDiscovery", 2, 1}, {"StartingSearch", 3, 1},      {"SomethingElse", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        DiscoveryStage s;
        s.radio.bluetoothEnabled = true;
        s.Ready();
        s.panel->gameObject().SetActive(true);
        s.bluetooth->currentStatus = c.button == 1 ? false : true;  // so that a report is a change
        const bool before = s.bluetooth->currentStatus;
        s.radio.onStatus(c.status);
        EXPECT_EQ(s.panel->stepToActivate, c.step);
        EXPECT_EQ(s.bluetooth->currentStatus, c.button == -1 ? before : c.button == 1);
    }
    // A second stage is needed because the loop opened the panel by hand, and this part must see
    // ScanFailed open it without choosing a step.
    DiscoveryStage s;
    s.Ready();
    ASSERT_FALSE(s.panel->gameObject().activeSelf());
    s.radio.onStatus("ScanFailed");
    EXPECT_TRUE(s.panel->gameObject().activeSelf());
    EXPECT_EQ(s.panel->stepToActivate, -1);
}

// Bluetooth off: the radio's initialisation fails, the scanner winds it down and asks.
class BluetoothOff : public ::testing::TestWithParam<int> {};

// Runs once for each API level listed below, and each run goes through the three ways to answer
// the dialog.
TEST_P(BluetoothOff, TheDialogIsWordedForTheAPILevelAndDismissingAlwaysGivesTheGPSText) {
    const int api = GetParam();
    // The scanner has only this text to learn the API level from, so it must be set before the
    // stage is shown.
    engine::SystemInfo::SetOperatingSystem("Android OS / API-" + std::to_string(api) + " (x)");
    const std::string bluetoothOnly = "Unfortunately, you need Bluetooth to use Zelto Face with your Zelto robot.";
    const std::string withGps = "Unfortunately, you need Bluetooth and GPS to use Zelto Face with your Zelto robot.";
    for (const char* answer : {"No", "dismiss", "Yes"}) {
        SCOPED_TRACE(answer);
        DiscoveryStage s;
        s.Show();
        // The chain is error, DeInitialize, the radio's answer, then the dialog. Asking on the
        // error itself would put the question before the radio is down.
        s.radio.onError("Init failed: Bluetooth LE Not Enabled");
        EXPECT_FALSE(s.dialogs.open());  // only once the radio is down
        ASSERT_EQ(CountCalls(s.radio, "DeInitialize"), 1);
        s.radio.onDeInitialized();
        const engine::Dialog* d = s.dialogs.last();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->title, api == 21 ? "Bluetooth and GPS disabled!" : "Bluetooth disabled!");
        EXPECT_EQ(d->message,
                  "The bluetooth on the device is currently disabled. The app requires the bluetooth to be turned on. "
                  "Would you like to enable it?");
        EXPECT_EQ(FakeDialogs::Labels(*d), (std::vector<std::string>{"No", "Yes"}));
        if (std::string(answer) == "Yes") {
            ASSERT_TRUE(s.dialogs.Press("Yes"));
            EXPECT_EQ(CountCalls(s.radio, "EnableBluetooth(true)"), 1);
            // Taken just before and just after the 2 s delay: at 1.9 s there is still the one
            // Initialize from activation, and at 2.1 s there are two.
            s.Seconds(1.9f);
            EXPECT_EQ(CountCalls(s.radio, "Initialize"), 1);
            s.Seconds(0.2f);
            EXPECT_EQ(CountCalls(s.radio, "Initialize"), 2);  // tried again 2 s later
            // Yes leads to a new attempt and not to the error dialog, so the checks below do not
            // apply to it.
            continue;
        }
        if (std::string(answer) == "No") {
            ASSERT_TRUE(s.dialogs.Press("No"));
        } else {
            ASSERT_TRUE(s.dialogs.Dismiss());
        }
        const engine::Dialog* error = s.dialogs.last();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->title, "Error");
        // At level 26, No gives the text about Bluetooth alone and dismissing gives the one with
        // GPS. At level 21 both answers give the GPS text.
        EXPECT_EQ(error->message, std::string(answer) == "No" && api != 21 ? bluetoothOnly : withGps);
        EXPECT_EQ(FakeDialogs::Labels(*error), std::vector<std::string>{"OK"});
    }
    // The system text is static and would otherwise carry over into later tests.
    engine::SystemInfo::SetOperatingSystem({});
}

INSTANTIATE_TEST_SUITE_P(ApiLevels, BluetoothOff, ::testing::Values(21, 26));

TEST(CentralScript, OtherInitialisationErrorsAreOnlyLogged) {
    DiscoveryStage s;
    testsupport::LogCapture log;
    s.Show();
    s.radio.onError("Something else went wrong");
    EXPECT_TRUE(log.Contains("############"));
    EXPECT_TRUE(log.Contains("Something else went wrong"));
    // Without DeInitialize there is no answer from the radio to wait for, and so no dialog follows
    // later either.
    EXPECT_EQ(CountCalls(s.radio, "DeInitialize"), 0);
    EXPECT_TRUE(s.dialogs.shown.empty());
    EXPECT_FALSE(s.scanner->_initialized);
}

TEST(CentralScript, WithoutLocationPermissionItAsksAndDoesNotSearch) {
    DiscoveryStage s;
    // Permission is looked at on activation, so it has to be missing before Show. Initialize is
    // then not called at all.
    s.radio.locationPermission = false;
    s.scanner->supportContact = "help@zelto.example";
    s.Show();
    EXPECT_EQ(CountCalls(s.radio, "Initialize"), 0);
    const engine::Dialog* d = s.dialogs.last();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title, "Almost there...");
    EXPECT_EQ(d->message,
              "To allow the Zelto Face app to run please go to:\nSettings > Applications > Zelto Face > Permissions\n"
              "Once in there, turn ON the \"Location\" permission toggle.\n\nCan't find your settings?\nWrite us at "
              "help@zelto.example");
    // Capture starts after the dialog is up, so the exact comparison sees nothing but the line
    // from pressing OK.
    testsupport::LogCapture log;
    EXPECT_TRUE(s.dialogs.Press("OK"));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"OK action callback"});
}

TEST(CentralScript, TheDevelopmentHostListsThreeToTenMadeUpDongles) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        DiscoveryStage s;
        // Fixed seeds make the random number of dongles the same on every run, while six of them
        // try several draws.
        engine::Random::InitState(seed);
        engine::Build::SetDevelopmentHost(true);
        s.Show();
        EXPECT_EQ(CountCalls(s.radio, "Initialize"), 0);
        // The host needs no radio: the made-up dongles are in the list as soon as the screen is
        // shown, with no callback played.
        const auto listed = s.Listed();
        ASSERT_GE(listed.size(), 3u);
        ASSERT_LE(listed.size(), 10u);
        std::vector<std::string> expected;
        // Only the count is random. The names take the suffixes from the front of the table, so
        // five dongles use the first five, and sorting then gives the order in which the list
        // keeps them.
        for (std::size_t i = 0; i < listed.size(); ++i)
            expected.push_back("ZeltoDongle" + std::string(CentralScript::kFakeSuffixes[i]));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);
    }
}

TEST(CentralScript, PausingStopsTheSearchAndComingBackSearchesAgainQuittingWindsTheRadioDown) {
    DiscoveryStage s;
    s.Ready();
    // A pause both stops the radio and clears the mark, unlike hiding the screen, which leaves the
    // mark set.
    s.scene.SendApplicationPause(true);
    EXPECT_TRUE(s.radio.messagesPaused);
    EXPECT_FALSE(s.radio.scanning);
    EXPECT_FALSE(s.scanner->isScanning);
    s.scene.SendApplicationPause(false);
    EXPECT_FALSE(s.radio.messagesPaused);
    EXPECT_TRUE(s.scanner->isScanning);  // searching again (the scanner was initialised)

    testsupport::LogCapture log;
    s.scene.SendApplicationQuit();
    EXPECT_FALSE(s.scanner->isScanning);
    ASSERT_EQ(CountCalls(s.radio, "DeInitialize"), 1);
    // The success line belongs to the radio's answer and not to the request, so the test has to
    // give that answer itself.
    s.radio.onDeInitialized();
    EXPECT_TRUE(log.Contains("Successfully de-initialized bluetooth plugin"));
}

TEST(CentralScript, HidingTheScreenStopsTheRadiosSearchButKeepsItMarked) {
    DiscoveryStage s;
    s.Ready();
    // The mark that stays behind tells the next Initialize to stop the old scan first.
    s.main.SetActive(false);
    EXPECT_FALSE(s.radio.scanning);
    EXPECT_TRUE(s.scanner->isScanning);
}

TEST(CentralScript, StopConnectSaysSoAndHexTextHasNoSeparators) {
    DiscoveryStage s;
    s.Ready();
    // True asks for the failure message; the mark is cleared so that the next search does not take
    // a scan to be running.
    s.scanner->StopConnect(true);
    EXPECT_EQ(s.bannerText(), "Failed to connect to dongle. Please try again.");
    EXPECT_FALSE(s.scanner->isScanning);
    const std::uint8_t bytes[] = {0x0A, 0xFF, 0x00};
    // Each byte gives two capital digits with leading zeros kept, so 0x0A becomes 0A and 0x00
    // becomes 00.
    EXPECT_EQ(CentralScript::BytesToString(bytes), "0AFF00");
}

TEST(CentralScript, TheVersionLabelShowsTheAppsVersion) {
    DiscoveryStage s;
    auto& label = s.main.CreateChild("Version").AddComponent<engine::ui::Text>();
    label.text = "as laid out";
    s.scanner->appVersion = &label;
    s.Show();
    EXPECT_EQ(label.text, "as laid out");  // the app has not said its version
    // The label is filled in on activation, so the screen must be hidden and shown again before a
    // version set later appears.
    s.main.SetActive(false);
    engine::SystemInfo::SetAppVersion("1.2.3");
    s.Show();
    EXPECT_EQ(label.text, "1.2.3");
    engine::SystemInfo::SetAppVersion({});
}

TEST(CentralScript, TheRadiosLateAnswersDoNothingOnceTheScannerIsGone) {
    DiscoveryStage s;
    s.Ready();
    // Copies of the callbacks let the test call them after the teardown, whatever becomes of the
    // radio's own.
    auto onDiscovered = s.radio.onDiscovered;
    auto onStatus = s.radio.onStatus;
    s.scene.Destroy(s.main);
    s.Frames(1);
    const std::string banner = s.bannerText();
    // Counted after the teardown, so that calls made while winding down are not taken for a
    // reaction to the late answers.
    const std::size_t roots = s.scene.rootCount(), radioCalls = s.radio.calls.size();
    testsupport::LogCapture log;

    onDiscovered("AA:00:00:00:00:01", "ZeltoDongleAAA");
    onStatus("StartingSearch");
    s.Frames(2);
    // Nothing a user could see: no entry anywhere, no message, no dialog, no new search.
    EXPECT_EQ(s.scene.rootCount(), roots);
    EXPECT_EQ(s.scene.Find("ZeltoDongleAAA"), nullptr);
    EXPECT_EQ(s.bannerText(), banner);
    EXPECT_FALSE(s.dialogs.open());
    EXPECT_TRUE(s.shell.screens.empty());
    EXPECT_EQ(s.radio.calls.size(), radioCalls);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

}  // namespace
