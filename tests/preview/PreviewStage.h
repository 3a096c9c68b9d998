/*
 * Builds the small scene the preview tests share and brings it to the state after start-up, with
 * the main screen alone on show. The tap control and the screen saver sit under the main screen,
 * the label and the two demo changers under the face screen, so switching screens also decides
 * which of them are active. Tests act on the components through the public pointers and read the
 * result through the three query methods.
 */
#pragma once
// Both screens with the preview components, the link and a banner that records its messages,
// on the stage's fakes.

#include <string>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "controllers/InstallLinkShell.h"
#include "controllers/SceneSwitcher.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/Text.h"
#include "gui/NotificationShower.h"
#include "preview/EmotionsDemoChanger.h"
#include "preview/EyeColourDemoChanger.h"
#include "preview/GoToPreview.h"
#include "preview/PreviewLabel.h"
#include "preview/ScreenSaver.h"
#include "support/Stage.h"

namespace previewtest {

using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;

class PreviewStage : public testsupport::Stage {
public:
    PreviewStage() {
        Orbenix::Controllers::InstallLinkShell();
        // The face state is static and would otherwise carry over from the test before.
        FaceState::ResetState();
        // Both screens stay inactive while they are filled, so each is activated only once its
        // components and the label's text are in place.
        main.SetActive(false);
        face.SetActive(false);
        auto& bannerObject = scene.CreateObject("Banner");
        banner = &bannerObject.AddComponent<Orbenix::GUI::NotificationShower>();
        banner->messageHolder = &bannerObject.AddComponent<engine::ui::Text>();

        goToPreview = &main.CreateChild("HiddenPreviewControl").AddComponent<Orbenix::Preview::GoToPreview>();
        screenSaver = &main.CreateChild("ScreenSaver").AddComponent<Orbenix::Preview::ScreenSaver>();

        auto& labelObject = face.CreateChild("PreviewLabel");
        labelText = &labelObject.AddComponent<engine::ui::Text>();
        labelText->text = "Preview";
        label = &labelObject.AddComponent<Orbenix::Preview::PreviewLabel>();
        emotions = &face.CreateChild("EmotionTapArea").AddComponent<Orbenix::Preview::EmotionsDemoChanger>();
        colours = &face.CreateChild("ColourTapArea").AddComponent<Orbenix::Preview::EyeColourDemoChanger>();

        // As at start: both screens shown, then the main screen alone.
        main.SetActive(true);
        face.SetActive(true);
        Orbenix::Controllers::SceneSwitcher::Instance().SwitchScene(0);
        // Connected after the start-up switches, so instructionChanges counts only what the test
        // itself causes.
        instructions = CentralZeltoScript::OnInstructionsChange.Connect([this] { ++instructionChanges; });
        // Clears any start-up message, so an empty bannerText() means nothing was shown since.
        banner->messageHolder->text.clear();
    }
    // Input is static too: a button or key still held at the end of a test would reach the next
    // one.
    ~PreviewStage() { engine::Input::Reset(); }

    std::string bannerText() const { return banner->messageHolder->text; }
    // False while both screens are active, as they briefly are during construction.
    bool onFaceScreen() const { return face.activeSelf() && !main.activeSelf(); }
    // Needs the text enabled and its parents active, so it is false on the main screen even if the
    // text itself was left enabled.
    bool labelShown() const { return labelText->enabled() && labelText->gameObject().activeInHierarchy(); }

    // These three initialisers run before the constructor's body, which already uses main and
    // face.
    CentralZeltoScript& link = scene.CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
    engine::GameObject& main = scene.CreateObject("MainScene", "SceneHolder");
    engine::GameObject& face = scene.CreateObject("FaceScene", "SceneHolder");
    Orbenix::GUI::NotificationShower* banner = nullptr;
    Orbenix::Preview::GoToPreview* goToPreview = nullptr;
    Orbenix::Preview::ScreenSaver* screenSaver = nullptr;
    engine::ui::Text* labelText = nullptr;
    Orbenix::Preview::PreviewLabel* label = nullptr;
    Orbenix::Preview::EmotionsDemoChanger* emotions = nullptr;
    Orbenix::Preview::EyeColourDemoChanger* colours = nullptr;
    int instructionChanges = 0;
    engine::Subscription instructions;
};

}  // namespace previewtest
