/*
 * Mirrors the radio plugin's Bluetooth state in an icon colour and locks a button while that state
 * settles. Enabling, resuming and regaining focus go through SetStatus, which forces a new wait,
 * while outside reports call OnStatusChanged directly. Both routes can start WaitForStatus, which
 * polls until the radio agrees with currentStatus.
 */
#include "gui/BluetoothButton.h"

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace Orbenix::GUI {

void BluetoothButton::OnEnable() { SetStatus(); }

void BluetoothButton::OnApplicationPause(bool paused) {
    if (!paused) SetStatus();
}

void BluetoothButton::OnApplicationFocus(bool focused) {
    if (focused) SetStatus();
}

void BluetoothButton::SetStatus() { OnStatusChanged(engine::Platform::blePlugin().IsBluetoothEnabled(), true); }

void BluetoothButton::OnStatusChanged(bool newStatus, bool ignore) {
    if (buttonIcon) buttonIcon->color = newStatus ? enabledColor : disabledColor;
    if (newStatus == currentStatus && !ignore) return;
    // Stored before the routine starts, because WaitForStatus compares the radio with this field.
    currentStatus = newStatus;
    StartRoutine(WaitForStatus());
}

void BluetoothButton::OnClick() {
    engine::Debug::Log("[BLUETOOTHBUTTON] On Click....");
    engine::Debug::Log("[BLUETOOTHBUTTON] Currently disabled. Clicking does not trigger bluetooth toogle.");
}

void BluetoothButton::SetUsable(bool usable) {
    if (button) button->interactable = usable;
}

engine::Routine BluetoothButton::WaitForStatus() {
    float timer = 0;
    SetUsable(false);
    for (;;) {
        const bool state = engine::Platform::blePlugin().IsBluetoothEnabled();
        engine::Debug::LogDebug(state ? "true" : "false");  // polled every frame: detail, not news
        // A radio that already agrees ends the wait on the first pass; otherwise running out of
        // time unlocks the button too.
        if (state == currentStatus || timer > maxWaitTime) break;
        timer += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    SetUsable(true);
}

}  // namespace Orbenix::GUI
