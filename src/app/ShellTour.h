#pragma once
// The app's own tour for a headless run without an input script: the main screen with its help
// tour, taps on the title into preview mode, three taps that change the mood, two that change
// the eye colour, and back to the main screen. It is an input script like any other, made for
// the screen the layout was built for, with a "# step" line for every frame worth looking at.
//
// Step lines ("# step <time> <name> <description>") are comments to the input script's reader;
// the app writes the frame at that time and lists it in steps.txt, from any script.

#include <string>
#include <string_view>
#include <vector>

namespace shell {
struct ShellScreens;
}

namespace app {

// The built-in tour for the layout as built on the current screen (engine::Screen). With
// endTime it leaves out its closing quit and says when it would have come, so that more can
// follow.
std::string ShellTourScript(const shell::ShellScreens& screens, int requiredClicks,
                            double* endTime = nullptr);

}  // namespace app
