#pragma once
// The radio of the development host: the desktop without Bluetooth, where the app's own
// development-host branches stand in for the radio (a made-up dongle list; connecting goes
// straight to the face). Nothing is asked of this radio there, and it answers nothing: every
// request is taken and dropped, Bluetooth reads as on and permission as given.

#include "engine/StandIns.h"

namespace platform::radio {

class HostRadio final : public engine::standins::SilentBlePlugin {};

}  // namespace platform::radio
