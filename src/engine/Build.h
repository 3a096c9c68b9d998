#pragma once
// Build flavour queries. The defaults come from the build options; the app may change them from
// its command line at start-up, and tests set them directly.

namespace engine::Build {

bool isDevelopment();        // development flavour: diagnostic log lines, shortcuts, overlays
bool isDevelopmentHost();    // the desktop without radio hardware, with simulated data

void SetDevelopment(bool value);
void SetDevelopmentHost(bool value);
void ResetToDefaults();      // back to the build options' defaults

}  // namespace engine::Build
