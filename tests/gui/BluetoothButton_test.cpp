/*
 * Checks how a BluetoothButton mirrors the state of a fake radio. A reported status recolours the
 * icon and starts a routine that keeps the control unusable until the radio reaches that status or
 * maxWaitTime has passed. The fixture builds the object switched off, so each test sets the radio
 * first and then activates it.
 */
#include "gui/BluetoothButton.h"

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "support/LogCapture.h"
#include "support/Stage.h"

namespace {

using Orbenix::GUI::BluetoothButton;
using testsupport::kFrame;

const engine::Color kOn{0, 0, 1, 1};
const engine::Color kOff{0.5f, 0.5f, 0.5f, 1};

class BluetoothButtonTest : public ::testing::Test, public testsupport::Stage {
protected:
    BluetoothButtonTest() {
        auto& o = scene.CreateObject("BluetoothButton");
        // Kept inactive while the references are filled in, because activation already reads the
        // radio and colours the icon.
        o.SetActive(false);
        button = &o.AddComponent<BluetoothButton>();
        button->enabledColor = kOn;
        button->disabledColor = kOff;
        button->buttonIcon = &o.AddComponent<engine::ui::Image>();
        button->button = &o.AddComponent<engine::ui::Button>();
        // The timeout test brackets this value with checks at 1.9 s and 2.2 s.
        button->maxWaitTime = 2.0f;
        object = &o;
    }
    bool usable() const { return button->button->interactable; }

    engine::GameObject* object;
    BluetoothButton* button;
};

TEST_F(BluetoothButtonTest, ShowsTheRadiosStateWhenActivatedAndAfterAPauseOrFocus) {
    radio.bluetoothEnabled = false;
    object->SetActive(true);
    EXPECT_FALSE(button->currentStatus);
    EXPECT_EQ(button->buttonIcon->color, kOff);
    EXPECT_TRUE(usable());  // the radio is already where it was reported

    radio.bluetoothEnabled = true;
    scene.SendApplicationPause(true);
    // Going into a pause does not read the radio; coming back from it does.
    EXPECT_FALSE(button->currentStatus);
    scene.SendApplicationPause(false);
    EXPECT_TRUE(button->currentStatus);
    EXPECT_EQ(button->buttonIcon->color, kOn);

    radio.bluetoothEnabled = false;
    scene.SendApplicationFocus(true);
    EXPECT_FALSE(button->currentStatus);
}

TEST_F(BluetoothButtonTest, AReportedChangeHoldsTheControlUntilTheRadioGetsThere) {
    radio.bluetoothEnabled = false;
    object->SetActive(true);
    button->OnStatusChanged(true, false);
    EXPECT_EQ(button->buttonIcon->color, kOn);
    Seconds(0.5f);
    EXPECT_FALSE(usable());
    radio.bluetoothEnabled = true;
    // Gives the waiting routine a couple of frames to notice that the radio has arrived.
    Seconds(2 * kFrame);
    EXPECT_TRUE(usable());
}

TEST_F(BluetoothButtonTest, ARadioThatNeverGetsThereFreesTheControlAfterTheLongestWait) {
    radio.bluetoothEnabled = true;
    object->SetActive(true);
    button->OnStatusChanged(false, false);  // "DisablingBluetooth", but it stays on
    EXPECT_EQ(button->buttonIcon->color, kOff);
    Seconds(1.9f);
    EXPECT_FALSE(usable());
    Seconds(0.3f);
    EXPECT_TRUE(usable());
}

// Waits are counted through the scene's running routines. A repeated status adds none, while the
// forced one starts a second beside the first, which makes two.
TEST_F(BluetoothButtonTest, TheSameStateTwiceOnlyRecoloursUnlessTheWaitIsForced) {
    radio.bluetoothEnabled = false;
    object->SetActive(true);
    button->OnStatusChanged(true, false);
    const std::size_t waiting = scene.routineCount();
    EXPECT_EQ(waiting, 1u);
    // Wipes the colour, so that the repeated report has to set it again to pass.
    button->buttonIcon->color = engine::Color{};
    button->OnStatusChanged(true, false);
    EXPECT_EQ(button->buttonIcon->color, kOn);
    EXPECT_EQ(scene.routineCount(), waiting);
    button->OnStatusChanged(true, true);
    EXPECT_EQ(scene.routineCount(), waiting + 1);
}

TEST_F(BluetoothButtonTest, ClickingOnlySaysSo) {
    object->SetActive(true);
    // Opened after the activation, so that the exact comparison covers only what the click logs.
    testsupport::LogCapture log;
    const bool before = radio.bluetoothEnabled;
    button->OnClick();
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"[BLUETOOTHBUTTON] On Click....",
                                                     "[BLUETOOTHBUTTON] Currently disabled. Clicking does not trigger bluetooth toogle."}));
    EXPECT_EQ(radio.bluetoothEnabled, before);
    EXPECT_TRUE(radio.calls.empty());
}

}  // namespace
