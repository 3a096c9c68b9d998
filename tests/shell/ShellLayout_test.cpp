#include "shell/ShellLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiAnimator.h"
#include "gui/ColourPicker.h"
#include "gui/HelpMenu.h"
#include "gui/HideableMenu.h"
#include "engine/Material.h"
#include "face/EyeTargetSetter.h"
#include "face/procAnim.h"
#include "gui/CentralScript.h"
#include "gui/DongleChooserMenu.h"
#include "preview/GoToPreview.h"
#include "preview/ScreenSaver.h"
#include "platform/files/FileAssets.h"
#include "preview/EyeColourDemoChanger.h"
#include "support/ShellPlatform.h"
#include "support/Stage.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using Orbenix::BleCommunication::FaceState;
using shell::ShellLayout;
using shell::ShellScreens;
using shell::ShellTunables;

using testsupport::kFrame;

// The whole app's layout on a 1280 x 720 screen, driven by taps where the user would tap.
class Shell : public ::testing::Test {
protected:
    Shell() {
        engine::Screen::SetSize(1280, 720);
        Start();
    }
    ~Shell() override { engine::Input::Reset(); }

    void Start() {
        scene.emplace();
        FaceState::ResetState();
        s = ShellLayout::Build(*scene, assets, tunables);
        ASSERT_TRUE(s.ok) << s.error;
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Step(kFrame);
    }
    void Seconds(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f)); }

    void TapAt(Vec2 p) {
        engine::Touch t;
        t.fingerId = nextFinger++;
        t.position = p;
        t.phase = engine::TouchPhase::Began;
        engine::Input::SetTouches(&t, 1);
        engine::Input::SetMouseButton(0, true);
        Frames(1);
        t.phase = engine::TouchPhase::Ended;
        engine::Input::SetTouches(&t, 1);
        engine::Input::SetMouseButton(0, false);
        Frames(1);
        engine::Input::ClearTouches();
    }
    Vec2 CentreOf(const engine::Component& widget) const {
        return widget.gameObject().GetComponent<engine::ui::RectTransform>()->pixelRect().center();
    }
    void Tap(const engine::Component& widget) { TapAt(CentreOf(widget)); }

    bool Visible(const GameObject* o) const { return o && o->activeInHierarchy(); }
    bool OnMainScreen() const { return s.mainScene->activeSelf() && !s.faceScene->activeSelf(); }
    bool OnFaceScreen() const { return s.faceScene->activeSelf() && !s.mainScene->activeSelf(); }
    bool PreviewLabelShown() const { return s.previewText->enabled() && Visible(&s.previewText->gameObject()); }

    void EnterPreview() {
        for (int i = 0; i < tunables.requiredClicks; ++i) Tap(*s.hiddenPreviewControl);
        ASSERT_TRUE(OnFaceScreen());
    }

    testsupport::ShellPlatform platform;
    platform::files::FileAssets assets{ZELTO_SOURCE_ASSETS_DIR};
    ShellTunables tunables;
    std::optional<engine::Scene> scene;
    ShellScreens s;
    int nextFinger = 0;
};

TEST_F(Shell, StartsOnTheMainScreenWithItsFirstRunTour) {
    EXPECT_TRUE(OnMainScreen());
    EXPECT_TRUE(platform.host.keepAwake);
    EXPECT_EQ(platform.host.targetFrameRate, 30);
    EXPECT_TRUE(Visible(s.mainTour.slides[0]));
    EXPECT_TRUE(Visible(s.mainTour.dontShowAgain->gameObject().parent()));
    EXPECT_TRUE(Visible(&s.mainTour.nextButton->gameObject()));
    EXPECT_FALSE(Visible(&s.mainTour.prevButton->gameObject()));
    EXPECT_FALSE(Visible(s.settingsPanel)) << "settings wait for their button";
    EXPECT_FALSE(Visible(&s.exitButton->gameObject())) << "the exit control waits for its button";
    EXPECT_EQ(s.versionLabel->text, "Version " + tunables.version);
    EXPECT_EQ(scene->FindGameObjectsWithTag("SceneHolder").size(), 1u) << "only the shown holder is active";
    EXPECT_NE(scene->Find("PanelCentralZelto"), nullptr);
    EXPECT_NE(scene->Find("SceneSwitcher"), nullptr);
}

// The one call builds what the app shows, the chooser and the diagnostics too, with every tunable
// in place: a value set here but dropped on the way would show as the default.
TEST_F(Shell, BuildingAppliesEveryTunableAndBuildsTheChooserAndTheDiagnostics) {
    tunables.storeLink = "https://store.example/a";
    tunables.otherStoreLink = "https://store.example/b";
    tunables.supportContact = "help@example.org";
    tunables.eyeTurnSpeed = 7;
    tunables.dartInterval = 3;
    tunables.highlightColour = {10, 20, 30, 40};
    tunables.face.focusSpeed = 4;
    tunables.requiredClicks = 2;
    tunables.demoModeTime = 12;
    tunables.minTimeActive = 6;
    tunables.eyeColours = {{1, 2, 3, 255}, {4, 5, 6, 255}};
    Start();

    auto& face = *s.face;
    EXPECT_EQ(s.link->playStoreId, "https://store.example/a");
    EXPECT_EQ(s.link->appleId, "https://store.example/b");
    EXPECT_EQ(s.dongles.scanner->supportContact, "help@example.org");
    EXPECT_EQ(face.procAnim.anim_eyeDir_left.Speed, 7);
    EXPECT_EQ(face.procAnim.anim_eyeDir_right.Speed, 7);
    EXPECT_EQ(face.eyeTargetSetter.dartRandomInterval, 3);
    ASSERT_NE(face.rig.highlightMaterial, nullptr);
    EXPECT_EQ(face.rig.highlightMaterial->color(), engine::Color::FromBytes(10, 20, 30, 40));
    EXPECT_EQ(s.goToPreview->requiredClicks, 2);
    EXPECT_EQ(s.screenSaver->demoModeTime, 12);
    EXPECT_EQ(s.faceMenu->minTimeActive, 6);
    EXPECT_EQ(s.eyeColourDemo->eyeColours,
              (std::vector<engine::Color>{engine::Color::FromBytes(1, 2, 3, 255), engine::Color::FromBytes(4, 5, 6, 255)}));
    EXPECT_NE(s.dongles.chooser, nullptr);
    EXPECT_NE(s.diagnostics.holder, nullptr);
    EXPECT_EQ(s.diagnostics.screens.size(), 2u) << "a log panel on each screen";
}

TEST_F(Shell, TourIsSteppedClosedAndRemembered) {
    Tap(*s.mainTour.nextButton);
    EXPECT_TRUE(Visible(s.mainTour.slides[1]));
    for (std::size_t i = 2; i < s.mainTour.slides.size(); ++i) Tap(*s.mainTour.nextButton);
    EXPECT_TRUE(Visible(s.mainTour.slides.back()));
    EXPECT_TRUE(Visible(&s.mainTour.closeButton->gameObject()));
    Tap(*s.mainTour.closeButton);
    EXPECT_FALSE(Visible(s.mainTour.slides.back()));
    EXPECT_EQ(platform.preferences.GetInt("Help_0", 0), 1);

    Start();  // the next run
    EXPECT_FALSE(Visible(s.mainTour.slides[0]));
    Tap(*s.mainTour.helpButton);
    EXPECT_TRUE(Visible(s.mainTour.slides[0]));
    EXPECT_FALSE(Visible(s.mainTour.dontShowAgain->gameObject().parent()));
}

TEST_F(Shell, DontShowAgainLeadsToTheClosingSlide) {
    Tap(*s.mainTour.dontShowAgain);
    EXPECT_TRUE(Visible(s.mainTour.helpButtonSlide));
    EXPECT_TRUE(Visible(&s.mainTour.closeButton->gameObject()));
    EXPECT_FALSE(Visible(&s.mainTour.lastPrevButton->gameObject()));
    EXPECT_EQ(platform.preferences.GetInt("Help_0", 0), 1);
}

TEST_F(Shell, FiveTapsOnTheTitleEnterPreviewMode) {
    const std::vector<std::string> banner = {"", "You are 3 steps from entering preview mode.",
                                             "You are 2 steps from entering preview mode.",
                                             "You are 1 steps from entering preview mode.", "Preview mode started."};
    for (const auto& expected : banner) {
        EXPECT_TRUE(OnMainScreen());
        Tap(*s.hiddenPreviewControl);
        EXPECT_EQ(s.bannerText->text, expected);
    }
    EXPECT_TRUE(OnFaceScreen());
    EXPECT_FALSE(s.link->Connected());
    EXPECT_TRUE(PreviewLabelShown());
    EXPECT_TRUE(Visible(&s.face->rig.anim_root)) << "no dongle: the face shows at once";
    EXPECT_FALSE(Visible(s.faceTour.slides[0])) << "no face tour before any connection attempt";
}

TEST_F(Shell, BannerRisesIntoTheFooterClearOfTheHeaderAndAway) {
    const auto* panel = s.bannerText->gameObject().parent()->GetComponent<engine::ui::RectTransform>();
    EXPECT_LE(panel->pixelRect().yMax(), 0) << "at rest the banner is below the screen";
    Tap(*s.hiddenPreviewControl);
    Tap(*s.hiddenPreviewControl);
    Seconds(0.5f);
    const engine::ui::Rect shown = panel->pixelRect();
    EXPECT_GT(shown.y, 0.0f);
    for (const engine::Component* header : {static_cast<const engine::Component*>(s.title),
                                            static_cast<const engine::Component*>(s.settingsButton)}) {
        const auto r = header->gameObject().GetComponent<engine::ui::RectTransform>()->pixelRect();
        EXPECT_TRUE(shown.Intersect(r).empty()) << header->gameObject().name();
    }
    Seconds(tunables.bannerSeconds + 0.5f);
    EXPECT_LE(panel->pixelRect().yMax(), 0) << "gone again after its time";
}

TEST_F(Shell, IdleMainScreenEntersPreviewModeAfterThirtySeconds) {
    Seconds(29);
    EXPECT_TRUE(OnMainScreen());
    Seconds(1.5f);
    EXPECT_TRUE(OnFaceScreen());
    EXPECT_TRUE(PreviewLabelShown());
}

TEST_F(Shell, FaceTapsStepEmotionsAndIrisColours) {
    EnterPreview();
    std::vector<std::uint8_t> shown;
    const Vec2 left{200, 360}, right{1080, 360};
    for (int i = 0; i < 3; ++i) {
        TapAt(left);
        for (const auto& [key, weight] : FaceState::EmotionPoses) {
            if (weight == 1) shown.push_back(key);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::uint8_t>{FaceState::EMOTION_ANGRY, FaceState::EMOTION_HAPPY, FaceState::EMOTION_SAD}));

    TapAt(right);
    EXPECT_EQ(*FaceState::IrisColour(), (FaceState::Colour{26, 140, 255, 255}));
    TapAt(right);
    EXPECT_EQ(*FaceState::IrisColour(), (FaceState::Colour{51, 204, 89, 255}));
}

TEST_F(Shell, BackLeavesPreviewModeForTheMainScreen) {
    EnterPreview();
    Tap(*s.backButton);
    EXPECT_TRUE(OnMainScreen());
    EXPECT_FALSE(Visible(&s.face->rig.anim_root)) << "the face is hidden with its screen";
    Seconds(31);
    EXPECT_TRUE(OnFaceScreen()) << "the screen saver runs again on the main screen";
}

TEST_F(Shell, FaceMenuFadesWhenLeftAloneAndComesBackOnATouch) {
    EnterPreview();
    auto* back = s.backButton;
    Seconds(tunables.minTimeActive - 0.5f);
    EXPECT_TRUE(back->interactable);
    Seconds(2);
    EXPECT_FALSE(s.faceMenuAnimator->GetBool("IsMenuActive"));
    EXPECT_FALSE(back->interactable) << "a faded back button takes no taps";
    EXPECT_FLOAT_EQ(back->gameObject().GetComponent<engine::ui::Image>()->color.a, 0);

    const std::uint8_t before = FaceState::IrisColour()->at(0);
    Tap(*back);  // the touch only brings the menu back
    EXPECT_TRUE(OnFaceScreen());
    EXPECT_EQ(FaceState::IrisColour()->at(0), before);
    Seconds(0.5f);
    EXPECT_TRUE(back->interactable);
}

TEST_F(Shell, ColoursButtonOpensThePickerAtTheIrisColour) {
    Tap(*s.settingsButton);
    ASSERT_TRUE(Visible(s.settingsPanel));
    EXPECT_EQ(s.colourPicker->label->text, "Iris colour");
    EXPECT_NEAR(s.colourPicker->brightSlider->value(), 250 / 255.0f, 1e-5);
    Tap(*s.colourPicker->hueSlider);  // the middle of the track: hue one half, a cyan
    EXPECT_NEAR(s.colourPicker->hueSlider->value(), 0.5f, 0.02f);
    const auto c = s.colourPicker->irisColour->color;
    EXPECT_LT(c.r, c.g);
    EXPECT_EQ(*FaceState::IrisColour(), (FaceState::Colour{250, 150, 5, 255})) << "only a preview";
}

TEST_F(Shell, ExitControlAndBackKeyQuit) {
    Tap(*s.moreButton);
    ASSERT_TRUE(Visible(&s.exitButton->gameObject()));
    Tap(*s.exitButton);
    EXPECT_EQ(platform.host.quitCalls, 1);
    engine::Input::SetKey(engine::KeyCode::Escape, true);
    Frames(1);
    EXPECT_EQ(platform.host.quitCalls, 2);
}

}  // namespace
