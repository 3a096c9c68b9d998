#pragma once
// For scene tests of the app shell: an in-memory preference store and a recording host in place
// of the platform's, a release build outside the development host, and everything put back
// afterwards. A test that installs more backends of its own installs With(them), which keeps
// these two in the set.

#include "engine/Backends.h"
#include "support/Stage.h"
#include "support/fakes/FakeHost.h"
#include "support/fakes/FakePreferences.h"

namespace testsupport {

class ShellPlatform {
public:
    ShellPlatform() = default;
    ShellPlatform(const ShellPlatform&) = delete;
    ShellPlatform& operator=(const ShellPlatform&) = delete;

    // more, with this platform's preferences and host where more has none.
    engine::Backends With(engine::Backends more) {
        if (!more.preferences) more.preferences = &preferences;
        if (!more.host) more.host = &host;
        return more;
    }

    fakes::FakePreferences preferences;
    fakes::FakeHost host;

private:
    ReleaseBuild flavour_;
    engine::ScopedBackends installed_{{.preferences = &preferences, .host = &host}};
};

}  // namespace testsupport
