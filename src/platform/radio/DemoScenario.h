#pragma once
// The scenario the app and the virtual dongle play when no other is given: a demo dongle that
// takes the face through every pose and emotion animation, looks around with the focus goals,
// blinks each eye, paints all four colours, plays a few sounds, reads some values back and
// starts over.

#include <string_view>

namespace platform::radio {

std::string_view DemoScenarioText();

}  // namespace platform::radio
