/*
 * Checks that the build flavour options are taken out of the command line and applied in order, on
 * state shared by the whole process, which is why the test resets it first and last.
 */
#include "engine/Build.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

TEST(Build, CommandLineSetsTheFlavourAndLeavesOtherArguments) {
    using V = std::vector<std::string_view>;
    engine::Build::ResetToDefaults();
    // The later --release undoes --development but not --development-host, which is a separate
    // switch.
    const V args{"--frames", "3", "--development", "--development-host", "--release", "x"};
    EXPECT_EQ(engine::Build::ApplyCommandLine(args), (V{"--frames", "3", "x"}));
    EXPECT_FALSE(engine::Build::isDevelopment()) << "the last flavour option wins";
    EXPECT_TRUE(engine::Build::isDevelopmentHost());
    engine::Build::ApplyCommandLine(V{"--development"});
    EXPECT_TRUE(engine::Build::isDevelopment());
    engine::Build::ResetToDefaults();
    EXPECT_FALSE(engine::Build::isDevelopmentHost());
}

}  // namespace
