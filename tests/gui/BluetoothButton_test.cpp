#include "gui/BluetoothButton.h"

#include <gtest/gtest.h>

#include "engine/Platform.h"
#include "engine/Scene.h"
#include "support/fakes/FakeBlePlugin.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "support/LogCapture.h"

namespace {

using Orbenix::GUI::BluetoothButton;

constexpr float kFrame = 1.0f / 30;
const engine::Color kOn{0, 0, 1, 1};
const engine::Color kOff{0.5f, 0.5f, 0.5f, 1};

class BluetoothButtonTest : public ::testing::Test {
protected:
    BluetoothButtonTest() {
        engine::Platform::SetBlePlugin(&radio);
        auto& o = scene.CreateObject("BluetoothButton");
        o.SetActive(false);
        button = &o.AddComponent<BluetoothButton>();
        button->enabledColor = kOn;
        button->disabledColor = kOff;
        button->buttonIcon = &o.AddComponent<engine::ui::Image>();
        button->button = &o.AddComponent<engine::ui::Button>();
        button->maxWaitTime = 2.0f;
        object = &o;
    }
    ~BluetoothButtonTest() override { engine::Platform::SetBlePlugin(nullptr); }

    void Seconds(float s) {
        for (float t = 0; t < s - 1e-4f; t += kFrame) scene.Step(kFrame);
    }
    bool usable() const { return button->button->interactable; }

    testsupport::fakes::FakeBlePlugin radio;
    engine::Scene scene;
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

TEST_F(BluetoothButtonTest, TheSameStateTwiceOnlyRecoloursUnlessTheWaitIsForced) {
    radio.bluetoothEnabled = false;
    object->SetActive(true);
    button->OnStatusChanged(true, false);
    const std::size_t waiting = scene.routineCount();
    EXPECT_EQ(waiting, 1u);
    button->buttonIcon->color = engine::Color{};
    button->OnStatusChanged(true, false);
    EXPECT_EQ(button->buttonIcon->color, kOn);
    EXPECT_EQ(scene.routineCount(), waiting);
    button->OnStatusChanged(true, true);
    EXPECT_EQ(scene.routineCount(), waiting + 1);
}

TEST_F(BluetoothButtonTest, ClickingOnlySaysSo) {
    object->SetActive(true);
    testsupport::LogCapture log;
    const bool before = radio.bluetoothEnabled;
    button->OnClick();
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"[BLUETOOTHBUTTON] On Click....",
                                                     "[BLUETOOTHBUTTON] Currently disabled. Clicking does not trigger bluetooth toogle."}));
    EXPECT_EQ(radio.bluetoothEnabled, before);
    EXPECT_TRUE(radio.calls.empty());
}

}  // namespace
