/*
 * Follows the user's side of connecting: selecting an entry, Connect, the stop button, the time
 * limit and connecting without a tap. Entries come from a real search on the stage, so taps go
 * from the entry's button to the chooser and attempts end up in the fake radio's list of
 * connections. The chooser holds its selection as a reference that empties when the scanner
 * destroys the entry. Banner texts serve as evidence, so several tests clear the banner before
 * checking whether a message comes again.
 */
#include "gui/DongleChooserMenu.h"

#include <gtest/gtest.h>

#include "DiscoveryStage.h"
#include "engine/DongleProtocol.h"

namespace {

using namespace discoverytest;

// The screen up, the first search running, two dongles listed.
struct Chooser : DiscoveryStage {
    Chooser() {
        Seconds(0.5f);
        Ready();
        Discover("AA:00:00:00:00:01", "ZeltoDongleAAA");
        Discover("BB:00:00:00:00:02", "ZeltoDongleBBB");
        // Entries stand in name order, so index 0 is AAA and index 1 is BBB whichever was
        // discovered first.
        a = Entry(0);
        b = Entry(1);
    }
    void Tap(CentralPeripheralButtonScript* e) { e->GetComponent<engine::ui::Button>()->Click(); }
    engine::Color connectColour() const { return chooser->connectButton->color; }
    // Plain pointers into the first list. A new search destroys those entries, and a test that
    // starts one must fetch its entries again through Entry.
    CentralPeripheralButtonScript* a = nullptr;
    CentralPeripheralButtonScript* b = nullptr;
};

TEST(DongleChooserMenu, TappingTheSelectedEntryAgainDeselectsIt) {
    Chooser c;
    EXPECT_EQ(c.connectColour(), kIdle);
    c.Tap(c.a);
    EXPECT_EQ(c.chooser->currentDongleButton.get(), c.a);
    EXPECT_EQ(c.a->buttonImage->color, kMarked);
    EXPECT_EQ(c.a->textName->color, kTextMarked);
    EXPECT_EQ(c.connectColour(), kMarked);
    // The second tap undoes everything the first one did: the reference, the entry's two colours
    // and the colour of the Connect button.
    c.Tap(c.a);
    EXPECT_EQ(c.chooser->currentDongleButton.get(), nullptr);
    EXPECT_EQ(c.a->buttonImage->color, kIdle);
    EXPECT_EQ(c.a->textName->color, kTextIdle);
    EXPECT_EQ(c.connectColour(), kIdle);
}

TEST(DongleChooserMenu, SelectingAnotherEntryMovesTheMarkAndClosesTheHelpEachTime) {
    Chooser c;
    c.helpSlide->SetActive(true);
    c.Tap(c.a);
    EXPECT_FALSE(c.helpSlide->activeSelf());
    // Opened again so that the second selection has something to close; otherwise the check would
    // pass on the first tap's work.
    c.helpSlide->SetActive(true);
    c.Tap(c.b);
    EXPECT_FALSE(c.helpSlide->activeSelf());
    EXPECT_EQ(c.a->buttonImage->color, kIdle);
    EXPECT_EQ(c.b->buttonImage->color, kMarked);
    EXPECT_EQ(c.preferences.GetInt("Help_0", 0), 1);
}

TEST(DongleChooserMenu, ConnectNeedsASelectionOfADongleAndStartsOneAttemptAtATime) {
    Chooser c;
    c.chooser->OnConnectButtonClicked();
    EXPECT_EQ(c.bannerText(), "Please select a dongle first");
    EXPECT_TRUE(c.radio.connections.empty());

    // An entry that is not a dongle (the scanner lists none, but the layout could hold one).
    c.a->SetDeviceInfo("Other", "CC:00:00:00:00:03", c.chooser);
    c.Tap(c.a);
    c.chooser->OnConnectButtonClicked();
    EXPECT_EQ(c.bannerText(), "Please connect to a Zelto device.");
    EXPECT_TRUE(c.radio.connections.empty());

    // Selecting a real dongle replaces the refused entry. The refusal left no attempt behind, so
    // the stop button is still hidden.
    c.Tap(c.b);
    EXPECT_FALSE(c.stop->activeSelf());
    c.chooser->OnConnectButtonClicked();
    // A second click during an attempt is ignored, so the radio sees one connection and not two.
    c.chooser->OnConnectButtonClicked();
    ASSERT_EQ(c.radio.connections.size(), 1u);
    EXPECT_EQ(c.radio.connections[0].address, "BB:00:00:00:00:02");
    // The name is set when the attempt starts; the radio has not answered yet.
    EXPECT_EQ(CentralZeltoScript::CurrentlyConnectedDevice(), "ZeltoDongleBBB");
    EXPECT_TRUE(c.chooser->isConnecting);
    EXPECT_TRUE(c.stop->activeSelf());
    EXPECT_TRUE(c.chooser->loadingAnimation->IsInState("Initialize"));
}

TEST(DongleChooserMenu, AnAttemptThatNeverAnswersTimesOutOnce) {
    Chooser c;
    c.Tap(c.a);
    c.chooser->OnConnectButtonClicked();
    // The limit is 10 s: at 9.9 s the attempt is still running, and at 10.1 s it has been given
    // up.
    c.Seconds(9.9f);
    EXPECT_TRUE(c.chooser->isConnecting);
    c.Seconds(0.2f);
    EXPECT_EQ(c.bannerText(), "Failed to connect to dongle. Please try again.");
    EXPECT_FALSE(c.chooser->isConnecting);
    EXPECT_FALSE(c.stop->activeSelf());
    EXPECT_TRUE(c.chooser->loadingAnimation->IsInState("DoneLoading"));
    EXPECT_EQ(c.chooser->connectionTimer, -1);
    EXPECT_EQ(c.chooser->currentDongleButton.get(), c.a);  // the selection is kept

    // Emptied so that a second time-out within the next 15 seconds would show up as new text.
    c.banner->messageHolder->text.clear();
    c.Seconds(15);
    EXPECT_EQ(c.bannerText(), "");
}

TEST(DongleChooserMenu, TheStopButtonStopsOnASecondTapWithinItsWindow) {
    struct Case {
        float gap;
        bool stops;
    };
    // The window is 2 s, so a second tap after 1.5 s stops the attempt, while one after 2.5 s
    // counts as a first tap and asks again.
    for (const Case k : {Case{1.5f, true}, Case{2.5f, false}}) {
        SCOPED_TRACE(k.gap);
        Chooser c;
        c.Tap(c.a);
        c.chooser->OnConnectButtonClicked();
        c.chooser->OnStopConnectClicked();
        EXPECT_EQ(c.bannerText(), "Tap again to stop connecting");
        // The late tap brings the same words back, so the old text must go or it would pass for
        // the new one.
        c.banner->messageHolder->text.clear();
        c.Seconds(k.gap);
        c.chooser->OnStopConnectClicked();
        EXPECT_EQ(c.bannerText(), k.stops ? "Stopped establishing connection." : "Tap again to stop connecting");
        EXPECT_EQ(c.chooser->isConnecting, !k.stops);
        EXPECT_EQ(c.stop->activeSelf(), !k.stops);
    }
}

TEST(DongleChooserMenu, TheFirstTapOnANewAttemptsStopButtonIsAlwaysAFirstTap) {
    Chooser c;
    c.Tap(c.a);
    c.chooser->OnConnectButtonClicked();
    c.chooser->OnStopConnectClicked();
    c.Seconds(0.5f);
    c.chooser->OnStopConnectClicked();  // stopped
    ASSERT_FALSE(c.chooser->isConnecting);
    // The first tap came at 0 s and the stop at 0.5 s, so the tap below falls at 1 s, still inside
    // the old window. Only a click timer reset between the attempts makes it a first tap.
    c.chooser->OnConnectButtonClicked();
    c.Seconds(0.5f);
    c.chooser->OnStopConnectClicked();  // within 2 s of the earlier first tap, but a new attempt
    EXPECT_EQ(c.bannerText(), "Tap again to stop connecting");
    EXPECT_TRUE(c.chooser->isConnecting);
}

TEST(DongleChooserMenu, StopWithNothingRunningOnlyHidesItself) {
    Chooser c;
    c.stop->SetActive(true);
    // With no attempt running there is nothing to confirm, so one tap hides the button and no
    // message appears.
    c.chooser->OnStopConnectClicked();
    EXPECT_FALSE(c.stop->activeSelf());
    EXPECT_EQ(c.bannerText(), "");
}

TEST(DongleChooserMenu, AnEntryTheScannerDestroyedCountsAsNoSelection) {
    Chooser c;
    c.Tap(c.a);
    // The destroyed entry leaves the list at the end of the frame, and the chooser's reference
    // empties with it. The dongle listed next does not inherit the selection.
    c.scanner->Initialize();  // a new search empties the list
    c.Frames(1);
    c.Discover("DD:00:00:00:00:04", "ZeltoDongleDDD");
    c.chooser->OnConnectButtonClicked();
    EXPECT_EQ(c.bannerText(), "Please select a dongle first");
    CentralPeripheralButtonScript* d = c.Entry(0);
    c.Tap(d);
    EXPECT_EQ(c.chooser->currentDongleButton.get(), d);
    EXPECT_EQ(d->buttonImage->color, kMarked);
}

TEST(DongleChooserMenu, ComingBackToTheScreenStartsOverWithNothingSelected) {
    Chooser c;
    c.Tap(c.a);
    c.chooser->OnConnectButtonClicked();
    // Hidden in the middle of an attempt, so the selection, the attempt and the click timer all
    // have something to reset.
    c.main.SetActive(false);
    c.main.SetActive(true);
    EXPECT_EQ(c.chooser->currentDongleButton.get(), nullptr);
    EXPECT_FALSE(c.chooser->isConnecting);
    EXPECT_FALSE(c.stop->activeSelf());
    EXPECT_EQ(c.connectColour(), kIdle);
    EXPECT_EQ(c.chooser->stopConnectionClickTimer, -1);
}

}  // namespace

namespace {

// connect.auto: off leaves the list to the user; a name (shown or advertised) or "last" (the
// dongle connected to last) connects as soon as that dongle is listed; Back on the face holds it.
TEST(DongleChooserMenu, ConnectsByItselfToTheDongleTheSettingNames) {
    // CCC is not listed by this search, and last with nothing remembered names no dongle, so
    // neither connects. The final row would connect if it were not for the hold.
    const struct {
        const char* setting;
        bool rememberB, held;
        const char* connectsTo;  // nullptr: nothing
    } cases[] = {
        {"off", true, false, nullptr},
        {"BBB", false, false, "BB:00:00:00:00:02"},
        {"ZeltoDongleBBB", false, false, "BB:00:00:00:00:02"},
        {"CCC", false, false, nullptr},
        {"last", true, false, "BB:00:00:00:00:02"},
        {"last", false, false, nullptr},
        {"BBB", false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.rememberB ? ", B remembered" : "") + (c.held ? ", held" : ""));
        DiscoveryStage s;
        Orbenix::GUI::DongleChooserMenu::autoConnectHeld = c.held;
        if (c.rememberB) {
            // What is stored is a number derived from the address, since the preference holds an
            // int.
            s.preferences.SetInt(Orbenix::GUI::DongleChooserMenu::kLastDongleKey,
                                 Orbenix::GUI::DongleChooserMenu::AddressKey("BB:00:00:00:00:02"));
        }
        s.chooser->autoConnect = c.setting;
        s.Seconds(0.5f);
        s.Ready();
        s.Discover("AA:00:00:00:00:01", "ZeltoDongleAAA");
        s.Discover("BB:00:00:00:00:02", "ZeltoDongleBBB");
        if (c.connectsTo) {
            // AAA is listed first and must be passed over; a single connection, to BBB, shows that
            // the name decides and not the order.
            ASSERT_EQ(s.radio.connections.size(), 1u);
            EXPECT_EQ(s.radio.connections[0].address, c.connectsTo);
            EXPECT_TRUE(s.chooser->isConnecting) << "as if the user had tapped it and Connect";
        } else {
            EXPECT_TRUE(s.radio.connections.empty());
        }
        // The hold is static and would outlast this stage.
        Orbenix::GUI::DongleChooserMenu::autoConnectHeld = false;
    }
}

TEST(DongleChooserMenu, TheDongleConnectedToIsRemembered) {
    Chooser c;
    EXPECT_EQ(c.preferences.GetInt(Orbenix::GUI::DongleChooserMenu::kLastDongleKey, 0), 0);
    c.Tap(c.b);
    c.chooser->OnConnectButtonClicked();
    // Plays the radio's side of a successful connection, offering the dongle service with its read
    // and write characteristics.
    c.radio.CompleteConnection(engine::dongle::kServiceUUID,
                               {engine::dongle::kReadCharacteristicUUID, engine::dongle::kWriteCharacteristicUUID});
    EXPECT_EQ(c.preferences.GetInt(Orbenix::GUI::DongleChooserMenu::kLastDongleKey, 0),
              Orbenix::GUI::DongleChooserMenu::AddressKey("BB:00:00:00:00:02"));
    // Two dongles must not share a key here, or last could pick the wrong one.
    EXPECT_NE(Orbenix::GUI::DongleChooserMenu::AddressKey("BB:00:00:00:00:02"),
              Orbenix::GUI::DongleChooserMenu::AddressKey("AA:00:00:00:00:01"));
}

}  // namespace
