#include "app/Radios.h"

#include <gtest/gtest.h>

#include "engine/Build.h"

namespace app {
namespace {

// The development host's made-up dongles and readings hang on the build's flag: the host radio
// sets it for as long as it is the run's, and a later run in the same process finds it as it was.
TEST(Radios, TheHostRadioSetsTheDevelopmentHostWhileItLasts) {
    engine::Build::SetDevelopmentHost(false);
    {
        const auto radio = RadioNamed("host").make({});
        ASSERT_TRUE(radio);
        EXPECT_TRUE(engine::Build::isDevelopmentHost());
    }
    EXPECT_FALSE(engine::Build::isDevelopmentHost());
    engine::Build::ResetToDefaults();
}

}  // namespace
}  // namespace app
