#pragma once
// Build flavour queries. The defaults come from the build options; the app may change them from
// its command line at start-up, and tests set them directly.

#include <span>
#include <string_view>
#include <vector>

namespace engine::Build {

bool isDevelopment();        // development flavour: diagnostic log lines, shortcuts, overlays
bool isDevelopmentHost();    // the desktop without radio hardware, with simulated data

void SetDevelopment(bool value);
void SetDevelopmentHost(bool value);
void ResetToDefaults();      // back to the build options' defaults

// Takes the flavour options out of a command line: "--development", "--release" and
// "--development-host"; the last of "--development" / "--release" wins. The other arguments
// are returned in their order for the app's own parsing.
std::vector<std::string_view> ApplyCommandLine(std::span<const std::string_view> arguments);

}  // namespace engine::Build
