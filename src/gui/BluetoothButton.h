#pragma once
// Shows whether the phone's Bluetooth is on, and holds its control unusable while a reported
// change has not reached the radio yet (at most maxWaitTime). It does not switch Bluetooth.

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine::ui {
class Button;
class Image;
}  // namespace engine::ui

namespace Orbenix::GUI {

class BluetoothButton : public engine::Component {
public:
    engine::Color enabledColor;
    engine::Color disabledColor;
    engine::ui::Image* buttonIcon = nullptr;
    engine::ui::Button* button = nullptr;
    float maxWaitTime = 5.0f;

    bool currentStatus = false;

    // ignore: wait for the radio even when the state did not change.
    void OnStatusChanged(bool newStatus, bool ignore);
    void SetStatus();  // the radio's state, waited for
    void OnClick();

protected:
    void OnEnable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    engine::Routine WaitForStatus();
    void SetUsable(bool usable);
};

}  // namespace Orbenix::GUI
