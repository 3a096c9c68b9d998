#pragma once
// The app: reads the command line, the settings, the scenario and the input script, finds the
// assets, picks the backends, builds both screens and runs the frame loop in a window or
// headless. Everything it knows about the pieces is wiring; the behaviour lives in them.

#include <span>
#include <string>
#include <string_view>

namespace app {

struct AppPaths {
    std::string executable;       // the running binary's path, to find an installed app's assets beside it
    std::string buildAssetsDir;   // the build tree's asset directory; empty for none
};

// Runs the app; the exit status: 0 done, 1 a scenario expectation failed, 2 bad input or a
// missing asset (one line on stderr naming it).
int Main(std::span<const std::string_view> arguments, const AppPaths& paths);

}  // namespace app
