/*
 * Checks that InstallLinkShell connects the link to the rest of the app: its screen changes show
 * and hide the two holders, and its messages end up in the banner text. The shell has to be
 * installed before the link is asked to change screens.
 */
#include "controllers/InstallLinkShell.h"

#include <gtest/gtest.h>

#include "ble/CentralZeltoScript.h"
#include "ble/LinkShell.h"
#include "engine/Scene.h"
#include "engine/ui/Text.h"
#include "gui/NotificationShower.h"
#include "support/ShellPlatform.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;

TEST(InstallLinkShell, TheLinksBackAndMessagesReachTheSwitcherAndTheBanner) {
    testsupport::ShellPlatform platform;
    engine::Scene scene;
    auto& main = scene.CreateObject("MainScene", "SceneHolder");
    auto& face = scene.CreateObject("FaceScene", "SceneHolder");
    auto& bannerObject = scene.CreateObject("Banner");
    auto& banner = bannerObject.AddComponent<Orbenix::GUI::NotificationShower>();
    banner.messageHolder = &bannerObject.AddComponent<engine::ui::Text>();
    auto& link = scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();

    Orbenix::Controllers::InstallLinkShell();
    link.InitPreviewMode();
    ASSERT_TRUE(face.activeSelf());
    ASSERT_FALSE(main.activeSelf());
    link.OnBackPressed();  // not connected: straight back
    EXPECT_TRUE(main.activeSelf());
    EXPECT_FALSE(face.activeSelf());
    // The banner was never handed to the shell; it only exists in the scene.
    CentralZeltoScript::Shell()->ShowMessage("Device disconnected.");
    EXPECT_EQ(banner.messageHolder->text, "Device disconnected.");

    // Shell() is static and would outlast this scene, so it is taken out before the scene is
    // destroyed.
    Orbenix::Controllers::UninstallLinkShell();
    EXPECT_EQ(CentralZeltoScript::Shell(), nullptr);
}

}  // namespace
