#include "shell/ShellLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Build.h"
#include "engine/DongleProtocol.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiAnimator.h"
#include "engine/ui/UiTree.h"
#include "gui/ColourPicker.h"
#include "gui/HelpMenu.h"
#include "gui/HideableMenu.h"
#include "gui/NotificationShower.h"
#include "render/Font.h"
#include "render/TextPainter.h"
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
    // The screen size has to be set before Start, because the layout is built for the size in
    // force at that moment.
    Shell() {
        engine::Screen::SetSize(1280, 720);
        Start();
    }
    // Input is global and outlives the fixture, so a key left down, as the Escape test leaves it,
    // would otherwise reach the next test.
    ~Shell() override { engine::Input::Reset(); }

    // Builds a new scene from the current tunables, and can be called again to act as a later run
    // of the app. FaceState is static and would keep the last run's colour and emotions, hence the
    // reset before the build. Handles, pointers and references taken from the old s are dead after
    // emplace. A failed assert leaves only Start, not the test that called it.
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
    // The added half rounds to the nearest whole frame; the cast alone would cut a fraction off
    // and could lose a frame to float error.
    void Seconds(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f)); }

    // A tap needs two steps: one frame sees the press, the next the release. Touch and mouse
    // button are both fed, and kept in the same phase. Each tap gets a finger id of its own, so it
    // can't be taken for a continuation of the last one. Clearing at the end keeps the ended touch
    // out of later frames.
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
    // Read at the time of the tap, so a widget that has moved or been laid out again is hit where
    // it is now.
    Vec2 CentreOf(const engine::Component& widget) const {
        return widget.gameObject().GetComponent<engine::ui::RectTransform>()->pixelRect().center();
    }
    // Only the position is taken from the widget. The tap is not delivered to it directly, so
    // anything lying over that point can take it instead, which the colour picker test relies on.
    void Tap(const engine::Component& widget) { TapAt(CentreOf(widget)); }

    bool Visible(const GameObject* o) const { return o && o->activeInHierarchy(); }
    // Both holders are checked, so neither this nor OnFaceScreen holds while the two are on
    // together or both off.
    bool OnMainScreen() const { return s.mainScene->activeSelf() && !s.faceScene->activeSelf(); }
    bool OnFaceScreen() const { return s.faceScene->activeSelf() && !s.mainScene->activeSelf(); }
    bool PreviewLabelShown() const { return s.previewText->enabled() && Visible(&s.previewText->gameObject()); }

    // Goes in by the hidden control, as a user would, using the tunable count so that a changed
    // number of clicks still works. The assert ends only this helper; the calling test carries on.
    void EnterPreview() {
        for (int i = 0; i < tunables.requiredClicks; ++i) Tap(*s.hiddenPreviewControl);
        ASSERT_TRUE(OnFaceScreen());
    }

    // Declared before the scene, so it is destroyed after it. It also survives a second Start,
    // which is how saved preferences reach the next run.
    testsupport::ShellPlatform platform;
    platform::files::FileAssets assets{ZELTO_SOURCE_ASSETS_DIR};
    ShellTunables tunables;
    // Optional so that Start can replace the whole scene in place.
    std::optional<engine::Scene> scene;
    // Handles into the current scene, replaced by each Start.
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
    // Each value here has to differ from its default, or a tunable that got lost would go
    // unnoticed.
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
    // The fixture's constructor has already built a scene with the defaults, so the changed
    // tunables count only after a second build.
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
    // The first tap has already led to slide 1, so the loop starts at 2 and makes one tap for each
    // slide left: with five slides, three more taps reach the last.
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
    // A tour opened by hand no longer offers the choice to hide it.
    EXPECT_FALSE(Visible(s.mainTour.dontShowAgain->gameObject().parent()));
}

TEST_F(Shell, DontShowAgainLeadsToTheClosingSlide) {
    Tap(*s.mainTour.dontShowAgain);
    EXPECT_TRUE(Visible(s.mainTour.helpButtonSlide));
    EXPECT_TRUE(Visible(&s.mainTour.closeButton->gameObject()));
    EXPECT_FALSE(Visible(&s.mainTour.lastPrevButton->gameObject()));
    // The choice is stored by the tap itself, before the closing slide is closed.
    EXPECT_EQ(platform.preferences.GetInt("Help_0", 0), 1);
}

TEST_F(Shell, FiveTapsOnTheTitleEnterPreviewMode) {
    const std::vector<std::string> banner = {"", "You are 3 steps from entering preview mode.",
                                             "You are 2 steps from entering preview mode.",
                                             "You are 1 steps from entering preview mode.", "Preview mode started."};
    // With five clicks required, the first tap says nothing and the second leaves 5 - 2 = 3 steps.
    // The main screen is checked before each tap, so it must be the fifth that switches screens,
    // not an earlier one.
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
    // Y runs upwards, so a top edge at or below 0 puts the whole panel under the bottom of the
    // screen.
    EXPECT_LE(panel->pixelRect().yMax(), 0) << "at rest the banner is below the screen";
    EXPECT_NE(s.bannerSlot->GetComponent<engine::ui::RectMask>(), nullptr) << "and cut off wherever its slot is";
    // Two taps, because the first leaves the banner text empty and only the second brings a
    // message. The half second after them gives the panel time to rise.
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
    // The two waits bracket the limit: still on the main screen at about 29 s, on the face at
    // about 30.5 s. No touch is sent in between.
    Seconds(29);
    EXPECT_TRUE(OnMainScreen());
    Seconds(1.5f);
    EXPECT_TRUE(OnFaceScreen());
    EXPECT_TRUE(PreviewLabelShown());
}

TEST_F(Shell, FaceTapsStepEmotionsAndIrisColours) {
    EnterPreview();
    std::vector<std::uint8_t> shown;
    // Points on either side of the 1280 pixel wide screen at half height: a tap on the left steps
    // the emotion, one on the right the iris colour.
    const Vec2 left{200, 360}, right{1080, 360};
    for (int i = 0; i < 3; ++i) {
        TapAt(left);
        // Collects whatever pose is at full weight after each tap. Since the list must come out
        // with exactly three entries, a tap that left two poses at full weight, or none, fails as
        // well.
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
    // Just over the thirty second limit, counted from the return to the main screen.
    Seconds(31);
    EXPECT_TRUE(OnFaceScreen()) << "the screen saver runs again on the main screen";
}

TEST_F(Shell, FaceMenuFadesWhenLeftAloneAndComesBackOnATouch) {
    EnterPreview();
    auto* back = s.backButton;
    // Half a second short of the minimum, the button must still work. The two seconds that follow
    // end 1.5 s past it, which leaves time for the fade to finish.
    Seconds(tunables.minTimeActive - 0.5f);
    EXPECT_TRUE(back->interactable);
    Seconds(2);
    EXPECT_FALSE(s.faceMenuAnimator->GetBool("IsMenuActive"));
    EXPECT_FALSE(back->interactable) << "a faded back button takes no taps";
    EXPECT_FLOAT_EQ(back->gameObject().GetComponent<engine::ui::Image>()->color.a, 0);

    // Remembered to show that the waking touch is not also taken as a tap on the face, which could
    // step the colour.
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
    // Brightness is the largest channel of the colour. The iris starts at 250, 150, 5, so the
    // slider should stand at 250 / 255, about 0.98.
    EXPECT_NEAR(s.colourPicker->brightSlider->value(), 250 / 255.0f, 1e-5);
    Tap(*s.colourPicker->hueSlider);  // the middle of the track: hue one half, a cyan
    EXPECT_NEAR(s.colourPicker->hueSlider->value(), 0.5f, 0.02f);
    const auto c = s.colourPicker->irisColour->color;
    EXPECT_LT(c.r, c.g);
    // Moving the slider changes the sample image in the picker, while the face keeps the colour it
    // had.
    EXPECT_EQ(*FaceState::IrisColour(), (FaceState::Colour{250, 150, 5, 255})) << "only a preview";

    // While it is up, taps go to the panel only: the buttons under its shade do nothing.
    Tap(*s.moreButton);
    Tap(*s.mainTour.helpButton);
    Tap(*s.settingsButton);
    EXPECT_FALSE(Visible(&s.exitButton->gameObject()));
    EXPECT_TRUE(Visible(s.settingsPanel));
    Tap(*s.settingsDoneButton);
    EXPECT_FALSE(Visible(s.settingsPanel));
    Tap(*s.moreButton);
    EXPECT_TRUE(Visible(&s.exitButton->gameObject())) << "and act again once it is closed";
}

TEST_F(Shell, ExitControlAndBackKeyQuit) {
    Tap(*s.moreButton);
    ASSERT_TRUE(Visible(&s.exitButton->gameObject()));
    Tap(*s.exitButton);
    EXPECT_EQ(platform.host.quitCalls, 1);
    // The count goes from 1 to 2, so the key quits by itself, on top of the earlier tap on the
    // exit control.
    engine::Input::SetKey(engine::KeyCode::Escape, true);
    Frames(1);
    EXPECT_EQ(platform.host.quitCalls, 2);
}

}  // namespace

TEST_F(Shell, TheLayoutFollowsTheScreenIntoPortraitAndBack) {
    auto rectOf = [](const GameObject* o) { return o->GetComponent<engine::ui::RectTransform>()->pixelRect(); };
    // Copies of the landscape rectangles, compared at the end to show that a trip through portrait
    // leaves no drift.
    const engine::ui::Rect area = rectOf(s.dongleArea), tour = rectOf(s.mainTour.root);
    EXPECT_LT(area.xMax(), tour.x) << "landscape: side by side";
    // Held by reference across the size changes: a new layout rewrites the text of the same widget
    // and does not rebuild the scene.
    const engine::ui::Text& connectSlide = *s.mainTour.slides[2]->FindChild("Content")->FindChild("Body")->GetComponent<engine::ui::Text>();
    EXPECT_NE(connectSlide.text.find("the list on the left"), std::string::npos) << connectSlide.text;
    const float r = Orbenix::Face::FaceRig::kEyeRadius;
    // The sockets sit at equal distances either side of the centre, left on positive x, in units
    // of the eye radius.
    EXPECT_FLOAT_EQ(s.face->rig.leftSocket.localPosition().x, tunables.eyeSpacing * r) << "today's look";
    EXPECT_FLOAT_EQ(s.face->rig.rightSocket.localPosition().x, -tunables.eyeSpacing * r);

    // A caller that re-lays out at once, before the next frame.
    engine::Screen::SetSize(1080, 2340);
    // No frame is stepped between this call and the checks, so Relayout has to finish its work
    // before it returns.
    ShellLayout::Relayout(s, 1080, 2340);
    EXPECT_TRUE(s.follower->portrait());
    EXPECT_NE(connectSlide.text.find("the list above"), std::string::npos) << connectSlide.text;
    const engine::ui::Rect portraitArea = rectOf(s.dongleArea), portraitTour = rectOf(s.mainTour.root);
    // With y up, the list's bottom edge lying above the tour's top edge means the list is on top.
    EXPECT_GT(portraitArea.y, portraitTour.yMax()) << "portrait: the dongles over the tour";
    EXPECT_NEAR(portraitArea.width, portraitTour.width, 1);
    // At least 918 of the 1080 pixels, so the list really takes up the narrow screen.
    EXPECT_GT(portraitArea.width, 0.85f * 1080);
    EXPECT_FLOAT_EQ(s.face->rig.leftSocket.localPosition().x, tunables.eyeSpacingPortrait * r)
        << "closer in portrait, so the fitted eyes grow";

    // And the layout that finds the new size by itself at the next frame.
    engine::Screen::SetSize(1280, 720);
    Frames(1);
    EXPECT_FALSE(s.follower->portrait());
    EXPECT_EQ(rectOf(s.dongleArea), area);
    EXPECT_EQ(rectOf(s.mainTour.root), tour);
    EXPECT_NE(connectSlide.text.find("the list on the left"), std::string::npos) << connectSlide.text;
}

// Every screen at every common shape: each panel in turn, then nothing leaves the screen, no two
// texts that can be seen lie on each other, and every text fits its box.
namespace fit {

using engine::ui::Rect;
using engine::ui::UiElement;

struct ScreenSize {
    int width, height;
};
// Three portrait and three landscape shapes, so both arrangements of the layout are measured.
constexpr ScreenSize kSizes[] = {{720, 1280}, {1080, 2340}, {1440, 3200}, {1280, 720}, {1920, 1080}, {2340, 1080}};

// Every message the banner shows, with the widest Bluetooth address, a browser's device id as
// long as an address gets, and the largest count of taps the settings allow.
std::vector<std::string> BannerTexts() {
    constexpr std::string_view kDeviceId = "kJ8d9mWQ2x0bZs7VtN4pRg==";
    std::string longest;
    // Repeats the id from its start until the longest length is reached, cutting the last copy
    // short if need be.
    for (std::size_t i = 0; i < engine::dongle::kLongestAddress; ++i) longest += kDeviceId[i % kDeviceId.size()];
    return {"Please select a dongle first",
            "Please connect to a Zelto device.",
            "Tap again to stop connecting",
            "Stopped establishing connection.",
            "Device disconnected.",
            "Failed to connect to DD:DD:DD:DD:DD:DD. Please try again.",
            "Failed to connect to " + longest + ". Please try again.",
            "Failed to connect to dongle. Please try again.",
            "Preview mode started.",
            "You are 98 steps from entering preview mode."};
}

// Where a text's lines land in its box, in pixels, and whether they fit it.
struct Inked {
    Rect rect;
    bool fits = true;
    std::string why;
};

// Measures the text with the style and wrap width of its box, then places the result by alignment.
// Font size is multiplied by the element's scale because the box is in screen pixels.
Inked Ink(render::TextPainter& painter, render::Font& font, const engine::ui::Text& text, const UiElement& e) {
    render::TextStyle style;
    style.pixelSize = text.fontSize * e.scale;
    style.wrap = text.wrap;
    style.lineSpacing = text.lineSpacing;
    style.richText = text.richText;
    style.elide = text.elide;
    const auto size = painter.Measure(font, text.text, style, e.rect.width);
    Inked out;
    // Alignment counts along rows of three from the top left: 5 gives row 1, column 2, which is
    // middle right.
    const int row = static_cast<int>(text.alignment) / 3, column = static_cast<int>(text.alignment) % 3;
    // Cut to the box, so a text that is too large is reported once through fits and not again as
    // overlapping its neighbours.
    const float w = std::min(size.width, e.rect.width), h = std::min(size.height, e.rect.height);
    const float x = column == 0 ? e.rect.x : column == 1 ? e.rect.center().x - w / 2 : e.rect.xMax() - w;
    const float y = row == 0 ? e.rect.yMax() - h : row == 1 ? e.rect.center().y - h / 2 : e.rect.y;
    out.rect = {x, y, w, h};
    // One pixel of slack for rounding: in a box 200 wide, a text of 200.8 passes and one of 201.5
    // does not.
    if (size.width > e.rect.width + 1 || size.height > e.rect.height + 1) {
        out.fits = false;
        out.why = "needs " + std::to_string(size.width) + " x " + std::to_string(size.height) + " px in " +
                  std::to_string(e.rect.width) + " x " + std::to_string(e.rect.height) + " (" + std::to_string(size.lines) +
                  " lines)";
    }
    return out;
}

std::string PathOf(const GameObject* o) {
    std::string path = o->name();
    for (const GameObject* p = o->parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// Both the image's own alpha and the object's animated alpha must be near 1, since either can let
// the text below show through.
bool Opaque(const UiElement& e) {
    const auto* image = e.object->GetComponent<engine::ui::Image>();
    return image && image->enabled() && image->color.a >= 0.99f &&
           engine::ui::ReadProperty(*e.object, engine::ui::AnimatedProperty::Alpha) >= 0.99f;
}

// An image that shows (a tap area or a faded one does not).
bool Seen(const UiElement& e) {
    const auto* image = e.object->GetComponent<engine::ui::Image>();
    return image && image->enabled() && image->color.a > 0.05f &&
           engine::ui::ReadProperty(*e.object, engine::ui::AnimatedProperty::Alpha) > 0.05f;
}

// A dimmed layer over the whole screen (under a panel that asks for the user alone): what lies
// under it is set back, not overlapped.
bool Shade(const UiElement& e, const Rect& screen) {
    // The clip counts too: a large image cut down by a mask is no shade. An opaque panel that
    // fills the screen also passes.
    return Seen(e) && e.rect.Intersect(e.clip).Intersect(screen) == screen;
}

class ShellFit : public Shell {
protected:
    ShellFit() = default;

    // Size and build kind are set before Start, so the scene is built with both in place.
    void StartAt(ScreenSize size, bool development) {
        engine::Build::SetDevelopment(development);
        engine::Screen::SetSize(size.width, size.height);
        Start();
    }

    // Checks the screens as they are now; `what` names the panel state in messages.
    void Check(const std::string& what) {
        const Vec2 screen{static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
        const Rect bounds{0, 0, screen.x, screen.y};
        std::vector<UiElement> elements;
        // The checks below take the list to be in drawing order: a later element lies over an
        // earlier one.
        engine::ui::CollectWidgets(*scene, screen, elements);

        struct Shown {
            const UiElement* element;
            Inked ink;
        };
        std::vector<Shown> texts;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const UiElement& e = elements[i];
            // Only the part left after clipping is held to the screen's edges, so a long list may
            // run past its view.
            const Rect seen = e.rect.Intersect(e.clip);
            if (seen.empty()) continue;  // scrolled out of its list, or the banner at rest
            const std::string name = what + ": " + PathOf(e.object);
            EXPECT_GE(seen.x, bounds.x - 0.5f) << name;
            EXPECT_GE(seen.y, bounds.y - 0.5f) << name;
            EXPECT_LE(seen.xMax(), bounds.xMax() + 0.5f) << name;
            EXPECT_LE(seen.yMax(), bounds.yMax() + 0.5f) << name;

            const auto* text = e.object->GetComponent<engine::ui::Text>();
            if (!text || !text->enabled() || text->text.empty() || text->color.a < 0.05f) continue;
            Inked ink = Ink(painter, *font, *text, e);
            EXPECT_TRUE(ink.fits) << name << " \"" << text->text << "\" " << ink.why;
            // A text under an opaque panel or a shade drawn later is hidden, not overlapped;
            // anything else drawn over part of it (a spinner, a button) covers it.
            bool hidden = false;
            // One later element has to cover the text's whole inked area to hide it; partial
            // covers are not added together. Hidden texts skip the overlap checks, but their fit
            // has been tested by now.
            for (std::size_t j = i + 1; j < elements.size() && !hidden; ++j) {
                const Rect cover = elements[j].rect.Intersect(elements[j].clip);
                hidden = (Opaque(elements[j]) && cover.Intersect(ink.rect) == ink.rect) || Shade(elements[j], bounds);
            }
            if (hidden) continue;
            // Only later images count, so a text's own background, drawn before it, is no cover.
            // An overlap under one pixel in either direction is let through as rounding.
            for (std::size_t j = i + 1; j < elements.size(); ++j) {
                if (!Seen(elements[j])) continue;
                const Rect overlap = elements[j].rect.Intersect(elements[j].clip).Intersect(ink.rect);
                EXPECT_TRUE(overlap.width < 1 || overlap.height < 1)
                    << name << " \"" << text->text << "\" is covered by " << PathOf(elements[j].object);
            }
            texts.push_back({&e, ink});
        }
        // Compares each pair once, using the inked areas and not the boxes, so boxes may overlap
        // as long as their lines do not.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                const Rect overlap = texts[i].ink.rect.Intersect(texts[j].ink.rect);
                EXPECT_TRUE(overlap.width < 1 || overlap.height < 1)
                    << what << ": \"" << texts[i].element->object->GetComponent<engine::ui::Text>()->text << "\" ("
                    << PathOf(texts[i].element->object) << ") and \""
                    << texts[j].element->object->GetComponent<engine::ui::Text>()->text << "\" ("
                    << PathOf(texts[j].element->object) << ")";
            }
        }
    }

    // Each message in turn, then the banner gone again.
    void ShowEveryBanner(const std::string& what) {
        // Each message gets 0.4 s to come up before it is checked. No touch is sent here, and
        // thirty idle seconds on the main screen start preview mode, so a longer list or longer
        // waits must stay well below that.
        for (const std::string& text : BannerTexts()) {
            Orbenix::GUI::NotificationShower::Show(text);
            Seconds(0.4f);
            Check(what + " \"" + text + "\"");
        }
        // Waits the banner out, so the last message is not still up during the next panel's check.
        Seconds(tunables.bannerSeconds + 0.5f);
    }

    render::TextPainter painter;
    std::shared_ptr<render::Font> font = render::Font::Load(render::Font::kDefaultPath).font;
};

TEST_F(ShellFit, EveryPanelFitsEveryScreenShape) {
    // Check dereferences the font without testing it, so the test must stop here if it did not
    // load.
    ASSERT_TRUE(font);
    for (const bool development : {false, true}) {
        for (const ScreenSize size : kSizes) {
            const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                   (development ? " development" : "");
            SCOPED_TRACE(at);
            StartAt(size, development);
            Orbenix::GUI::HelpMenu& tour = *s.mainTour.menu;
            for (std::size_t slide = 0; slide < s.mainTour.slides.size(); ++slide) {
                Check(at + " tour slide " + std::to_string(slide + 1));
                tour.ChangeSlide(true);
                Frames(1);
            }
            tour.SetToggle();
            Frames(1);
            Check(at + " tour closing slide");
            tour.ManualClose();
            Frames(1);
            Check(at + " no tour");

            ShowEveryBanner(at + " main screen banner");

            // Switched on directly, so that no real search has to fail first, and off again so
            // that it does not lie over the next state.
            s.dongles.searchFailed->SetActive(true);
            Frames(1);
            Check(at + " search found nothing");
            s.dongles.searchFailed->SetActive(false);

            Tap(*s.moreButton);
            Check(at + " exit control");
            Tap(*s.moreButton);

            Tap(*s.settingsButton);
            Check(at + " colours");
            Tap(*s.settingsDoneButton);

            s.troubleshootingPanel->SetActive(true);
            s.dongles.scanner->loadingAnimator->Play("Initialize");
            Seconds(0.3f);
            Check(at + " troubleshooting");
            s.troubleshootingPanel->SetActive(false);

            EnterPreview();
            Frames(2);
            Check(at + " preview");
            ShowEveryBanner(at + " face screen banner");
            Orbenix::GUI::HelpMenu& faceTour = *s.faceTour.menu;
            // Without a connection attempt the face tour does not open by itself in preview mode,
            // so it is opened by hand.
            faceTour.ManualHelpOpen();
            for (std::size_t slide = 0; slide < s.faceTour.slides.size(); ++slide) {
                Frames(1);
                Check(at + " face tour slide " + std::to_string(slide + 1));
                faceTour.ChangeSlide(true);
            }
            faceTour.SetToggle();
            Frames(1);
            Check(at + " face tour closing slide");
        }
    }
}

}  // namespace fit
