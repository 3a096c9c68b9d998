#pragma once
// For scene tests of the app shell: an in-memory preference store and a recording host in place
// of the platform's, a release build outside the development host, and everything put back
// afterwards.

#include "engine/Build.h"
#include "engine/Platform.h"
#include "support/fakes/FakeHost.h"
#include "support/fakes/FakePreferences.h"

namespace testsupport {

class ShellPlatform {
public:
    ShellPlatform() {
        engine::Platform::SetPreferences(&preferences);
        engine::Platform::SetHost(&host);
        engine::Build::SetDevelopment(false);
        engine::Build::SetDevelopmentHost(false);
    }
    ~ShellPlatform() {
        engine::Platform::SetPreferences(nullptr);
        engine::Platform::SetHost(nullptr);
        engine::Build::ResetToDefaults();
    }
    ShellPlatform(const ShellPlatform&) = delete;
    ShellPlatform& operator=(const ShellPlatform&) = delete;

    testsupport::fakes::FakePreferences preferences;
    testsupport::fakes::FakeHost host;
};

}  // namespace testsupport
