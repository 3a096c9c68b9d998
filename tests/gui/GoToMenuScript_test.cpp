/*
 * Tests that a back button added to the discovery stage finds the stage's link without being
 * wired, and that one click asks the shell for screen 0 exactly once.
 */
#include "gui/GoToMenuScript.h"

#include <gtest/gtest.h>

#include "DiscoveryStage.h"

namespace {

using namespace discoverytest;

TEST(GoToMenuScript, FindsTheLinkOnItsPanelAndGoesBackThroughIt) {
    DiscoveryStage s;
    auto& back = s.scene.CreateObject("BackButton").AddComponent<Orbenix::GUI::GoToMenuScript>();
    EXPECT_EQ(back.centralZeltoScript, s.link);
    back.OnClicked();
    EXPECT_EQ(s.shell.screens, std::vector<int>{0});
}

}  // namespace
