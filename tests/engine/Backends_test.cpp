/*
 * Checks how a set of platform backends is installed for a scope and what takes the place of those
 * it leaves out. Each scope swaps in a complete set and its destructor brings back the previous
 * one, so scopes must end in the reverse order of their start. The tests compare addresses to tell
 * which object answers.
 */
#include "engine/Backends.h"

#include <gtest/gtest.h>

#include "engine/Dialogs.h"
#include "engine/Platform.h"
#include "support/fakes/FakeDialogs.h"
#include "support/fakes/FakePreferences.h"
#include "support/fakes/FakeSensors.h"

namespace {

using engine::Backends;
using engine::ScopedBackends;
namespace Platform = engine::Platform;

TEST(ScopedBackends, NestedSetsReplaceTheWholeSetAndPutBackTheOneBefore) {
    // A copy taken before anything is installed here; its pointers are the reference for what must
    // be back at the end.
    const Backends standIns = Platform::Installed();
    testsupport::fakes::FakePreferences outerPreferences, innerPreferences;
    testsupport::fakes::FakeSensors sensors;
    {
        const ScopedBackends outer({.preferences = &outerPreferences, .sensors = &sensors});
        EXPECT_EQ(&Platform::preferences(), &outerPreferences);
        EXPECT_EQ(&Platform::sensors(), &sensors);
        {
            // Not a patch on the outer set: what the inner set leaves empty is a stand-in again.
            const ScopedBackends inner({.preferences = &innerPreferences});
            EXPECT_EQ(&Platform::preferences(), &innerPreferences);
            EXPECT_EQ(&Platform::sensors(), standIns.sensors);
        }
        EXPECT_EQ(&Platform::preferences(), &outerPreferences);
        EXPECT_EQ(&Platform::sensors(), &sensors);
    }
    EXPECT_EQ(&Platform::preferences(), standIns.preferences);
    EXPECT_EQ(&Platform::sensors(), standIns.sensors);
}

TEST(ScopedBackends, EveryFacilityIsAnsweredWhateverTheSetLeavesOut) {
    testsupport::fakes::FakeDialogs dialogs;
    const ScopedBackends installed({.dialogs = &dialogs});
    const Backends& set = Platform::Installed();
    EXPECT_TRUE(set.preferences && set.host && set.blePlugin && set.sensors && set.storeRedirect && set.audioOut &&
                set.assets && set.fileOutput);
    EXPECT_EQ(&Platform::dialogs(), &dialogs);
    // The key was never set, so the caller's default of 7 comes back.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("missing", 7), 7);  // the stand-in remembers nothing
}

}  // namespace
