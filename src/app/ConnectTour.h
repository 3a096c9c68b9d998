#pragma once
// The part of the app's own headless tour that connects to a dongle: on the main screen it taps
// the first dongle of the list and Connect, shows the face the dongle drives, and goes back with
// the face screen's Back (a first touch wakes the faded menu). With no dongle running, the taps
// find nothing to act on and only the banner says so.

#include <string>

namespace shell {
struct ShellScreens;
}
namespace Orbenix::GUI {
struct DongleChooserParts;
}

namespace app {

// Lines from `start` on (seconds of face time); endTime gets the time after its last step.
std::string ConnectTourScript(const shell::ShellScreens& screens,
                              const Orbenix::GUI::DongleChooserParts& dongles, double start, double& endTime);

}  // namespace app
