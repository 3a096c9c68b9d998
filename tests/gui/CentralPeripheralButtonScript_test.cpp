/*
 * Exercises a single entry of the dongle list on its own, without a search. Each test shows the
 * stage, copies its entry template into the list and switches the copy on. SetDeviceInfo gives the
 * copy a name, an address and a chooser, and UpdateRssi gives it a signal. The checks read back
 * the entry's texts and colour, the chooser its tap reaches, and what a held reference says once
 * the entry is destroyed.
 */
#include "gui/CentralPeripheralButtonScript.h"

#include <gtest/gtest.h>

#include "DiscoveryStage.h"

namespace {

using namespace discoverytest;

// Development builds show the address and the signal's number; others the signal as four bars.
TEST(CentralPeripheralButtonScript, ShowsTheShortNameTheSignalAndInDevelopmentBuildsTheAddress) {
    for (bool development : {false, true}) {
        DiscoveryStage s;
        engine::Build::SetDevelopment(development);
        s.Show();
        auto& copy = s.scene.Instantiate(s.entryTemplate->gameObject(), s.list);
        copy.SetActive(true);
        auto* e = copy.GetComponent<CentralPeripheralButtonScript>();
        e->SetDeviceInfo("ZeltoDongleABCZeltoDongle", "C1:02:03:04:05:06", s.chooser);
        // The entry keeps the full name while its label drops ZeltoDongle at both ends, so
        // ZeltoDongleABCZeltoDongle shows as ABC.
        EXPECT_EQ(e->DeviceName(), "ZeltoDongleABCZeltoDongle");
        EXPECT_EQ(e->textName->text, "ABC");
        EXPECT_EQ(e->textAddress->text, "C1:02:03:04:05:06");
        EXPECT_EQ(e->textAddress->gameObject().activeSelf(), development);
        EXPECT_TRUE(e->textRssi->gameObject().parent()->activeSelf());
        EXPECT_EQ(e->buttonImage->color, kIdle);
        e->UpdateRssi(-67);
        EXPECT_EQ(e->textRssi->text,
                  development ? "-67" : "<color=#EDF0F5>\u2582\u2584\u2586</color><color=#4A4F5A>\u2588</color>");
        // One bar of four is lit at -90, where -67 lit three.
        e->UpdateRssi(-90);
        if (!development) {
            EXPECT_EQ(e->textRssi->text, "<color=#EDF0F5>\u2582</color><color=#4A4F5A>\u2584\u2586\u2588</color>");
        }
        // The copy's references are its own, not the template's.
        EXPECT_NE(e->textName, s.entryTemplate->textName);
        EXPECT_TRUE(e->textName->gameObject().IsChildOf(copy));
        EXPECT_EQ(s.entryTemplate->textName->text, "");
    }
}

TEST(CentralPeripheralButtonScript, AChooserGivenByTheLayoutIsKeptAndATapReachesIt) {
    DiscoveryStage s;
    s.Show();
    auto& copy = s.scene.Instantiate(s.entryTemplate->gameObject(), s.list);
    copy.SetActive(true);
    auto* e = copy.GetComponent<CentralPeripheralButtonScript>();
    auto& other = s.main.CreateChild("OtherChooser").AddComponent<Orbenix::GUI::DongleChooserMenu>();
    e->chooserMenu = &other;
    // The chooser set on the entry beforehand wins over the one passed here, so a tap selects the
    // entry in the other chooser only.
    e->SetDeviceInfo("ZeltoDongleABC", "C1:02:03:04:05:06", s.chooser);
    EXPECT_EQ(e->chooserMenu, &other);
    copy.GetComponent<engine::ui::Button>()->Click();
    EXPECT_EQ(other.currentDongleButton.get(), e);
}

TEST(CentralPeripheralButtonScript, AReferenceToAnEntryEmptiesWhenTheEntryIsDestroyed) {
    DiscoveryStage s;
    s.Show();
    auto& copy = s.scene.Instantiate(s.entryTemplate->gameObject(), s.list);
    copy.SetActive(true);
    Orbenix::BleCommunication::PeripheralButtonRef ref(copy.GetComponent<CentralPeripheralButtonScript>());
    EXPECT_TRUE(ref);
    s.scene.Destroy(copy);
    EXPECT_TRUE(ref);  // until the end of the frame, as with any destroy
    s.Frames(1);
    EXPECT_FALSE(ref);
}

}  // namespace
