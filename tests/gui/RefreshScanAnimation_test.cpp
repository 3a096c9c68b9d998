/*
 * Tests a refresh button and its scan animation, which run on separate limits. The animation lasts
 * about 3 s at least and, in release builds, until the radio stops scanning; the button comes back
 * with its end or after about 10 s, whichever is first. The tests set the radio's scanning flag by
 * hand and step time.
 */
#include "gui/RefreshScanAnimation.h"

#include <gtest/gtest.h>

#include "DiscoveryStage.h"

namespace {

using namespace discoverytest;

struct Refresh : DiscoveryStage {
    Refresh() {
        Show();
        Seconds(0.1f);
    }
    bool usable() const { return refresh->refreshButton->interactable; }
    bool animating() const { return refresh->scanAnimator->GetBool("IsScanning"); }
};

TEST(RefreshScanAnimation, InAReleaseBuildItRunsAtLeastItsShortestTimeAfterTheSearchStops) {
    Refresh r;
    r.radio.scanning = true;
    r.refresh->StartScan();
    EXPECT_FALSE(r.usable());
    EXPECT_TRUE(r.animating());
    r.Seconds(1);
    r.radio.scanning = false;  // the search stops after 1 s
    // At 2.9 s the animation still runs though the search ended at 1 s; by 3.1 s it is over.
    r.Seconds(1.9f);
    EXPECT_TRUE(r.animating());
    EXPECT_FALSE(r.usable());
    r.Seconds(0.2f);
    EXPECT_FALSE(r.animating());
    EXPECT_TRUE(r.usable());
}

TEST(RefreshScanAnimation, ALongSearchGivesTheButtonBackWhileTheAnimationGoesOn) {
    Refresh r;
    r.radio.scanning = true;
    r.refresh->StartScan();
    r.Seconds(10.1f);
    EXPECT_TRUE(r.usable());
    EXPECT_TRUE(r.animating());
}

TEST(RefreshScanAnimation, InADevelopmentBuildItNeverEndsByItself) {
    Refresh r;
    engine::Build::SetDevelopment(true);
    r.radio.scanning = false;
    r.refresh->StartScan();
    // With no search running, 5 s would be enough to end the animation in a release build.
    r.Seconds(5);
    EXPECT_TRUE(r.animating());
    EXPECT_FALSE(r.usable());
    r.Seconds(6);
    EXPECT_TRUE(r.usable());
    EXPECT_TRUE(r.animating());
}

TEST(RefreshScanAnimation, ASecondStartRestartsItsClock) {
    Refresh r;
    r.radio.scanning = true;
    r.refresh->StartScan();
    r.Seconds(8);
    r.refresh->StartScan();
    // The fixture has already used 0.1 s, so the second start falls at 0.1 + 8 = 8.1 s.
    EXPECT_NEAR(r.refresh->scanStartTime, 8.1f, 0.05f);
    r.Seconds(5);
    EXPECT_FALSE(r.usable());  // 13 s after the first start, 5 s after the second
    // A single routine is left: the second start replaced the first instead of running beside it.
    EXPECT_EQ(r.scene.routineCount(), 1u);
}

TEST(RefreshScanAnimation, HidingTheScreenMidSearchLeavesTheButtonUsable) {
    Refresh r;
    r.radio.scanning = true;
    r.refresh->StartScan();
    // No step follows, so deactivation itself must reset both the button and the animation.
    r.main.SetActive(false);
    EXPECT_TRUE(r.usable());
    EXPECT_FALSE(r.animating());
}

}  // namespace
