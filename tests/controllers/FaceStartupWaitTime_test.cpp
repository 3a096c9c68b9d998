/*
 * Checks when the face appears after its screen is entered. It shows at once unless a dongle is
 * connected and the help tour is unseen; then it waits for the help slide and half a second more.
 * The choice is made as the screen becomes active, so tests set the preference and the link first.
 */
#include "controllers/FaceStartupWaitTime.h"

#include <gtest/gtest.h>

#include "ble/CentralZeltoScript.h"
#include "engine/Scene.h"
#include "support/ShellPlatform.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;

constexpr float kFrame = 0.05f;

class FaceStartupWaitTimeTest : public ::testing::Test {
protected:
    FaceStartupWaitTimeTest() {
        // The screen is hidden before the references are set, so they are in place when a test
        // activates it.
        screen.SetActive(false);
        helpSlide.SetActive(false);
        wait.faceObject = &face;
        wait.centralZeltoScript = &link;
        wait.helpMenu = &helpSlide;
    }
    void Seconds(float s) {
        for (float t = 0; t < s - 1e-4f; t += kFrame) scene.Step(kFrame);
    }

    testsupport::ShellPlatform platform;
    engine::Scene scene;
    // These references are initialised in declaration order: the scene must come first, and the
    // screen before its children.
    CentralZeltoScript& link = scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
    engine::GameObject& screen = scene.CreateObject("FaceScene");
    engine::GameObject& face = screen.CreateChild("Face");
    engine::GameObject& helpSlide = screen.CreateChild("Slide0");
    FaceStartupWaitTime& wait = screen.CreateChild("StartupWait").AddComponent<FaceStartupWaitTime>();
};

TEST_F(FaceStartupWaitTimeTest, FaceShowsAtOnceWhenTheTourWasSeenOrNoDongleIsConnected) {
    struct Case {
        const char* what;
        int seen;
        bool connected;
    };
    // Covers three of the four combinations of seen and connected; the fourth, unseen and
    // connected, is the one that waits.
    for (const Case c : {Case{"preview mode, fresh install", 0, false}, Case{"connected, tour seen", 1, true},
                         Case{"preview mode, tour seen", 1, false}}) {
        platform.preferences.SetInt("Help_1", c.seen);
        link.SetConnected(c.connected);
        screen.SetActive(true);
        EXPECT_TRUE(face.activeInHierarchy()) << c.what;
        EXPECT_FALSE(wait.shouldWait) << c.what;
        // Hiding the screen also prepares the next case, whose activation decides afresh.
        screen.SetActive(false);
        EXPECT_FALSE(face.activeSelf()) << "leaving the screen hides the face: " << c.what;
    }
}

TEST_F(FaceStartupWaitTimeTest, FirstConnectedRunShowsTheFaceHalfASecondAfterTheHelp) {
    link.SetConnected(true);
    screen.SetActive(true);
    EXPECT_TRUE(wait.shouldWait);
    Seconds(2);
    EXPECT_FALSE(face.activeSelf()) << "the face waits for the help slides";

    helpSlide.SetActive(true);
    // 0.4 s falls short of the half second, and 0.2 s more brings it to 0.6, past it.
    Seconds(0.4f);
    EXPECT_FALSE(face.activeSelf());
    Seconds(0.2f);
    EXPECT_TRUE(face.activeSelf());
}

TEST_F(FaceStartupWaitTimeTest, LeavingTheScreenStopsTheWait) {
    link.SetConnected(true);
    screen.SetActive(true);
    // One frame lets the wait get under way before the screen is left.
    scene.Step(kFrame);
    screen.SetActive(false);
    helpSlide.SetActive(true);
    Seconds(1);
    EXPECT_FALSE(face.activeSelf());
    // No routine is left, so the wait has ended and is not merely paused.
    EXPECT_EQ(scene.routineCount(), 0u);
}

}  // namespace
