#include "shell/ShellLayout.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "ble/CentralZeltoScript.h"
#include "controllers/FaceStartupWaitTime.h"
#include "controllers/InstallLinkShell.h"
#include "controllers/OnAppStart.h"
#include "controllers/SceneSwitcher.h"
#include "engine/ColorHsv.h"
#include "engine/GameObject.h"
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
#include "engine/ui/UiInput.h"
#include "gui/ColourPicker.h"
#include "gui/DongleChooserMenu.h"
#include "gui/GoToMenuScript.h"
#include "gui/HelpMenu.h"
#include "gui/HideableMenu.h"
#include "gui/LayoutKit.h"
#include "gui/NotificationShower.h"
#include "gui/PhantomButtonController.h"
#include "gui/SettingsMenu.h"
#include "preview/EmotionsDemoChanger.h"
#include "preview/EyeColourDemoChanger.h"
#include "preview/GoToPreview.h"
#include "preview/PreviewLabel.h"
#include "preview/ScreenSaver.h"

namespace shell {
namespace {

namespace Controllers = Orbenix::Controllers;

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::ui::AnimatedProperty;
using engine::ui::Button;
using engine::ui::Ease;
using engine::ui::Image;
using engine::ui::Text;
using engine::ui::TextAnchor;
using engine::ui::UiAnimator;
using Orbenix::GUI::Place;
namespace Kit = Orbenix::GUI::LayoutKit;
namespace Palette = Orbenix::GUI::Palette;

constexpr float kBannerHeight = 76;
// Wide enough for two lines of its longest message: a failed connection with the longest address.
constexpr float kBannerWidth = 700;
constexpr float kBannerFontSize = 22;
constexpr float kBannerGap = 12;         // from the widgets beside it
constexpr float kVersionWidth = 180;
constexpr float kExitReach = 116 + 150;  // the exit control's left edge, from the right
constexpr float kFaceButtonsBand = 92;   // the face screen's Back and "?", from the top
// The banner rises into its slot: in the main screen's footer, clear of the header and the panels,
// or at the top of the face screen between its buttons (in portrait, under them).
constexpr float kBannerShownY = 0;
constexpr float kBannerHiddenY = -(kBannerHeight + 200);
constexpr float kBannerSlide = 0.3f;
// The face's tour lies low and wide, over the bottom of the eyes, where it hides the least of
// them; portrait leaves it room below the eyes for a third line.
constexpr float kFaceTourWidth = 1100;
constexpr float kFaceTourHeight = 232;
constexpr float kFaceTourHeightPortrait = 256;
constexpr float kMenuFadeIn = 0.25f;
constexpr float kMenuFadeOut = 0.6f;

struct Slide {
    const char* title;
    const char* body;
    const char* portraitBody = nullptr;  // where the body names a place that portrait moves
};

// The main screen's tour: what the robot needs, connecting, and the way to look without one.
constexpr Slide kMainSlides[] = {
    {"Welcome to Zelto Face",
     "Your phone becomes the face of your Zelto robot: two eyes that look around, blink and show how the robot "
     "feels. This short tour shows how to get going."},
    {"Switch the robot on",
     "Turn your robot on and make sure its radio dongle is in place. The dongle's light blinks while it waits "
     "for a face to connect."},
    {"Connect",
     "Dongles near you appear in the list on the left. Tap yours, then tap Connect. The face comes up as soon as "
     "the dongle answers; Back on the face screen brings you here again.",
     "Dongles near you appear in the list above. Tap yours, then tap Connect. The face comes up as soon as "
     "the dongle answers; Back on the face screen brings you here again."},
    {"No robot at hand?",
     "Tap the Zelto Face title five times to try the face in preview mode. Tap the face's left half to change its "
     "mood and the right half to change the colour of its eyes."},
};
// This text goes on an extra slide that BuildTour adds after the numbered ones, so it does not
// count in the "1 / 4" page labels.
constexpr const char* kMainClosing =
    "You can open this tour again at any time with the ? button at the top right.";

// The face screen's tour, shown the first time a dongle brings the face up.
constexpr Slide kFaceSlides[] = {
    {"This is your robot's face",
     "From now on your robot decides where the eyes look, how they feel and what colour they are."},
    {"Going back",
     "Tap Back at the top left to return to the list of dongles. The buttons fade after a few seconds; touch the "
     "screen to bring them back."},
};
constexpr const char* kFaceClosing = "Tap ? at the top right to see these tips again.";

// The caller has to activate the object once its components are wired. BuildBanner does so at its
// own end, LayOut does it for both screens after their overlays and start-up objects exist; if the
// face fails to load, the two screens stay inactive.
GameObject& Root(engine::Scene& scene, std::string name, std::string tag = {}) {
    GameObject& o = scene.CreateObject(std::move(name), std::move(tag));
    o.SetActive(false);  // nothing wakes until its references are set
    return o;
}

// The sorting order decides which canvas lies on top where several overlap: the banner passes 100
// and both screens 0, so messages appear over either screen.
GameObject& CanvasOn(GameObject& parent, std::string name, const ShellTunables& t, int sortingOrder) {
    GameObject& o = parent.CreateChild(std::move(name));
    auto& canvas = o.AddComponent<engine::ui::Canvas>();
    canvas.referenceResolution = t.referenceResolution;
    canvas.matchWidthOrHeight = 0;  // Relayout picks the tighter side
    canvas.sortingOrder = sortingOrder;
    o.AddComponent<engine::ui::RectTransform>();
    return o;
}

// The actions bound here capture components by reference or pointer, so a component must live as
// long as the button that calls it. None captures a local widget list or the ShellScreens being
// filled.
void Bind(Button& button, std::function<void()> action) { button.onClick.Subscribe(std::move(action)); }

// How a tour's card looks: the main screen's shares its room with nothing; the face screen's lies
// over the eyes, so it hides them wholly where it lies and takes as little height as it can.
struct TourLook {
    bool oneRow = false;  // the don't-show-again toggle beside the navigation buttons, not over them
    bool opaque = false;
};

// A tour panel: slides, the closing slide, the navigation and last-slide buttons and the
// don't-show-again toggle, wired to a HelpMenu for screen sceneId.
HelpTourParts BuildTour(GameObject& parent, const Place& place, std::span<const Slide> slides, const char* closing,
                        int sceneId, TourLook look = {}) {
    HelpTourParts tour;
    // Each slide carries the tour's background, so a closed tour leaves nothing on the screen.
    GameObject& root = Kit::Widget(parent, "HelpTour", place);
    tour.root = &root;

    // The bottom holds the don't-show-again toggle and the navigation buttons.
    const Place body = Place::Fill({0, 0}, {1, 1}, {30, look.oneRow ? 92.0f : 140.0f}, {30, 28});
    Color background = Palette::kPanel;
    if (look.opaque) background.a = 1;
    auto slidePanel = [&](std::string name) -> GameObject& {
        GameObject& s = Kit::Panel(root, std::move(name), Place::Fill(), background, 18).gameObject();
        Kit::Widget(s, "Content", body);
        return s;
    };
    for (std::size_t i = 0; i < slides.size(); ++i) {
        GameObject& s = slidePanel("Slide" + std::to_string(i));
        GameObject& c = *s.FindChild("Content");
        Kit::Label(c, "Title", Place::Band(true, 0, 44), slides[i].title, 30, Palette::kAccent);
        Text& bodyText = Kit::Label(c, "Body", Place::Fill({0, 0}, {1, 1}, {0, 0}, {0, 58}), slides[i].body, 22);
        if (slides[i].portraitBody) tour.orientedTexts.push_back({&bodyText, slides[i].body, slides[i].portraitBody});
        Kit::Label(c, "Page", Place::Corner({1, 1}, {0, 0}, {90, 30}),
                   std::to_string(i + 1) + " / " + std::to_string(slides.size()), 18, Palette::kMuted, TextAnchor::UpperRight);
        s.SetActive(i == 0);  // the first slide is up unless the tour decides otherwise
        tour.slides.push_back(&s);
    }
    GameObject& closingSlide = slidePanel("HelpButtonSlide");
    GameObject& closingContent = *closingSlide.FindChild("Content");
    Kit::Label(closingContent, "Title", Place::Band(true, 0, 44), "Help is always there", 30, Palette::kAccent);
    Kit::Label(closingContent, "Body", Place::Fill({0, 0}, {1, 1}, {0, 0}, {0, 58}), closing, 22);
    Kit::Label(closingContent, "Arrow", Place::Corner({1, 1}, {0, 4}, {60, 48}), "\xE2\x86\x97", 40, Palette::kAccent,
               TextAnchor::UpperRight);
    closingSlide.SetActive(false);
    tour.helpButtonSlide = &closingSlide;

    const Vec2 buttonSize{140, 52};
    tour.nextButton = &Kit::MakeButton(root, "NextButton", Place::Corner({1, 0}, {-24, 24}, buttonSize), "Next", Palette::kAccent);
    tour.prevButton = &Kit::MakeButton(root, "PrevButton", Place::Corner({1, 0}, {-180, 24}, buttonSize), "Back");
    tour.closeButton = &Kit::MakeButton(root, "CloseButton", Place::Corner({1, 0}, {-24, 24}, buttonSize), "Got it", Palette::kAccent);
    tour.lastPrevButton = &Kit::MakeButton(root, "PrevButtonLast", Place::Corner({1, 0}, {-180, 24}, buttonSize), "Back");
    for (Button* b : {tour.nextButton, tour.prevButton, tour.closeButton, tour.lastPrevButton}) b->gameObject().SetActive(false);

    GameObject& dontShow = Kit::Widget(root, "DontShowAgain", Place::Corner({0, 0}, {24, look.oneRow ? 28.0f : 86.0f}, {280, 44}));
    tour.dontShowAgain = &Kit::MakeToggle(dontShow, "Toggle", Place::Fill(), "Don't show again", 44);
    dontShow.SetActive(false);

    auto& menu = root.AddComponent<Orbenix::GUI::HelpMenu>();
    menu.slides = tour.slides;
    menu.helpButtonSlide = tour.helpButtonSlide;
    menu.changeSlidesButtons = {&tour.nextButton->gameObject(), &tour.prevButton->gameObject()};
    menu.lastSlideButtons = {&tour.lastPrevButton->gameObject(), &tour.closeButton->gameObject()};
    menu.hideSlideToggle = tour.dontShowAgain;
    menu.sceneId = sceneId;
    tour.menu = &menu;

    Bind(*tour.nextButton, [&menu] { menu.ChangeSlide(true); });
    Bind(*tour.prevButton, [&menu] { menu.ChangeSlide(false); });
    Bind(*tour.lastPrevButton, [&menu] { menu.ChangeSlide(false); });
    Bind(*tour.closeButton, [&menu] { menu.ManualClose(); });
    tour.dontShowAgain->onValueChanged.Subscribe([&menu](bool) { menu.SetToggle(); });
    return tour;
}

// The equal sides of 56 are what make the "Circle" sprite round. The sprite is set on the Image
// that MakeButton is expected to have put on the button, and that lookup is not checked.
Button& HelpButton(GameObject& parent, Vec2 position) {
    Button& b = Kit::MakeButton(parent, "HelpButton", Place::Corner({1, 1}, position, {56, 56}), "?", Palette::kButton, 28);
    b.GetComponent<Image>()->sprite = "Circle";
    return b;
}

// The banner: a panel that slides down from above the top edge, holds, and slides back up.
void BuildBanner(engine::Scene& scene, const ShellTunables& t, ShellScreens& out) {
    GameObject& root = Root(scene, "NotificationBanner");
    GameObject& canvas = CanvasOn(root, "BannerCanvas", t, 100);
    GameObject& slot = Kit::Widget(canvas, "BannerSlot", Place::Corner({0.5f, 0}, {0, 8}, {kBannerWidth, kBannerHeight}));
    out.bannerSlot = &slot;
    // The slot cuts the panel off at its edges: resting below it, the banner is neither seen nor
    // touched, wherever the slot is.
    slot.AddComponent<engine::ui::RectMask>();
    Image& panel = Kit::Panel(slot, "Banner", Place{{0, 0}, {1, 0}, {0.5f, 0}, {0, kBannerHiddenY}, {0, kBannerHeight}},
                              {0.07f, 0.08f, 0.11f, 0.96f}, 16);
    panel.raycastTarget = false;
    Kit::Panel(panel.gameObject(), "Accent", Place::Fill({0, 0}, {0, 1}, {0, 14}, {-6, 14}), Palette::kAccent, 3).raycastTarget =
        false;
    Text& text = Kit::Label(panel.gameObject(), "Message", Place::Fill({0, 0}, {1, 1}, {28, 6}, {20, 6}), "", kBannerFontSize,
                            Palette::kText, TextAnchor::MiddleCenter);

    auto& shower = root.AddComponent<Orbenix::GUI::NotificationShower>();
    auto& animator = root.AddComponent<UiAnimator>();
    shower.animator = &animator;
    shower.messageHolder = &text;
    shower.animationName = "ShowMessage";
    shower.shouldShowAnimation = "ShowBanner";

    GameObject& p = panel.gameObject();
    animator.AddParameter("ShowBanner");
    animator.AddState("Hidden", 0).Track(p, AnimatedProperty::PositionY, {{0, kBannerHiddenY}});
    animator.AddState("ShowMessage", t.bannerSeconds)
        .Track(p, AnimatedProperty::PositionY, {{kBannerSlide, kBannerShownY, Ease::Smooth}}, true)
        .Event(t.bannerSeconds, [&shower] { shower.OnAnimationEnd(); })
        .TransitionTo("HideMessage", "ShowBanner", false);
    animator.AddState("HideMessage", kBannerSlide)
        .Track(p, AnimatedProperty::PositionY, {{kBannerSlide, kBannerHiddenY, Ease::Smooth}}, true)
        .TransitionTo("Hidden");

    out.banner = &shower;
    out.bannerText = &text;
    root.SetActive(true);
}

// The colour settings: the picker's three sliders over one swatch, and the quick hue slider
// over a swatch of its own, shown and hidden by the header's Colours button.
void BuildColourSettings(GameObject& canvas, ShellScreens& out) {
    // The screen dims under the panel as under a dialog, and the shade takes every tap that
    // misses the panel: nothing under it acts while the panel is up.
    GameObject& shade = Kit::Panel(canvas, "SettingsShade", Place::Fill(), Palette::kShade, 0).gameObject();
    // Opaque: it lies over the tour.
    Color opaque = Palette::kPanel;
    opaque.a = 1;
    Image& settings = Kit::Panel(shade, "SettingsPanel", Place::Corner({0.5f, 0.5f}, {0, -20}, {600, 500}), opaque, 20);
    GameObject& s = settings.gameObject();
    out.settingsPanel = &s;
    Text& pickerLabel = Kit::Label(s, "Label", Place::Corner({0, 1}, {30, -24}, {380, 44}), "Colour", 30, Palette::kAccent);
    Image& swatch = Kit::Panel(s, "IrisSwatch", Place::Corner({1, 1}, {-30, -24}, {110, 110}), Palette::kAccent, 0);
    swatch.sprite = "Circle";
    auto sliderRow = [&](const char* name, const char* caption, float y) {
        Kit::Label(s, std::string(name) + "Caption", Place::Corner({0, 1}, {30, y}, {150, 40}), caption, 20, Palette::kMuted,
                   TextAnchor::MiddleLeft);
        return &Kit::MakeSlider(s, std::string(name) + "Slider", Place::Corner({0, 1}, {180, y}, {260, 40}));
    };
    auto& picker = s.AddComponent<ColourPicker>();
    picker.type = ColourType::Iris;
    picker.label = &pickerLabel;
    picker.irisColour = &swatch;
    picker.hueSlider = sliderRow("Hue", "Hue", -150);
    picker.satSlider = sliderRow("Saturation", "Saturation", -205);
    picker.brightSlider = sliderRow("Brightness", "Brightness", -260);
    out.colourPicker = &picker;

    Kit::Panel(s, "Divider", Place::Band(true, 322, 2, 30), {1, 1, 1, 0.12f}, 0).raycastTarget = false;
    auto& quick = s.AddComponent<SettingsMenu>();
    quick.slider = sliderRow("QuickHue", "Quick hue", -350);
    Image& quickSwatch = Kit::Panel(s, "QuickSwatch", Place::Corner({1, 1}, {-55, -345}, {50, 50}), Palette::kAccent, 0);
    quickSwatch.sprite = "Circle";
    quick.irisColour = &quickSwatch;
    quick.slider->SetValueWithoutNotify(engine::RGBToHSV(quickSwatch.color).h);  // the slider starts where the swatch is
    out.settingsMenu = &quick;
    Kit::Label(s, "Note", Place::Corner({0, 0}, {30, 26}, {380, 56}),
               "A preview only: the face keeps the colours your robot gives it.", 17, Palette::kMuted, TextAnchor::MiddleLeft);
    Button& done = Kit::MakeButton(s, "DoneButton", Place::Corner({1, 0}, {-30, 26}, {130, 52}), "Done", Palette::kAccent);

    for (engine::ui::Slider* slider : {picker.hueSlider, picker.satSlider, picker.brightSlider}) {
        slider->onValueChanged.Subscribe([&picker](float) { picker.OnSlider(); });
    }
    quick.slider->onValueChanged.Subscribe([&quick](float) { quick.OnIrisSlider(); });

    out.settingsToggle = &out.settingsButton->gameObject().AddComponent<Orbenix::GUI::PhantomButtonController>();
    out.settingsToggle->phantomButton = &shade;
    out.settingsDoneButton = &done;
    Orbenix::GUI::PhantomButtonController& settingsToggle = *out.settingsToggle;
    Bind(*out.settingsButton, [&settingsToggle] { settingsToggle.Toggle(); });
    Bind(done, [&settingsToggle] { settingsToggle.Toggle(); });

}

void BuildMainScreen(GameObject& holder, const ShellTunables& t, ShellScreens& out) {
    GameObject& canvas = CanvasOn(holder, "MainCanvas", t, 0);

    out.title = &Kit::Label(canvas, "Title", Place::Corner({0, 1}, {40, -26}, {400, 64}), "Zelto Face", 46, Palette::kAccent);
    Kit::Label(canvas, "Subtitle", Place::Corner({0, 1}, {42, -86}, {420, 30}), "The face of your Zelto robot", 20,
               Palette::kMuted);

    // The dongle chooser's area, left for its own layout.
    Image& area = Kit::Panel(canvas, "DongleArea", Place::Fill({0, 0}, {0.55f, 1}, {40, 92}, {12, 130}), Palette::kPanelFaint, 18);
    area.raycastTarget = false;
    GameObject& a = area.gameObject();
    out.dongleArea = &a;
    Kit::Label(a, "Heading", Place::Band(true, 18, 36, 24), "Nearby dongles", 24, Palette::kText);
    out.refreshButtonSlot = &Kit::Widget(a, "RefreshButtonSlot", Place::Corner({1, 1}, {-18, -12}, {48, 48}));
    out.bluetoothButtonSlot = &Kit::Widget(a, "BluetoothButtonSlot", Place::Corner({1, 1}, {-76, -12}, {48, 48}));
    out.dongleList = &Kit::Widget(a, "DongleList", Place::Fill({0, 0}, {1, 1}, {18, 88}, {18, 70}));
    out.connectButtons = &Kit::Widget(a, "ConnectButtons", Place::Band(false, 18, 56, 18));
    out.troubleshootingPanel = &Kit::Widget(a, "TroubleshootingPanel", Place::Fill({0, 0}, {1, 1}, {12, 12}, {12, 12}));
    out.troubleshootingPanel->SetActive(false);

    out.mainTour = BuildTour(canvas, Place::Fill({0.55f, 0}, {1, 1}, {12, 92}, {40, 130}), kMainSlides, kMainClosing, 0);

    // The header's buttons: help, colours, and "..." that brings up the exit control.
    out.mainTour.helpButton = &HelpButton(canvas, {-40, -30});
    Orbenix::GUI::HelpMenu& mainMenu = *out.mainTour.menu;
    Bind(*out.mainTour.helpButton, [&mainMenu] { mainMenu.ManualHelpOpen(); });
    out.settingsButton = &Kit::MakeButton(canvas, "SettingsButton", Place::Corner({1, 1}, {-112, -32}, {140, 52}), "Colours");

    out.moreButton = &Kit::MakeButton(canvas, "MoreButton", Place::Corner({1, 0}, {-40, 30}, {64, 48}), "...");
    out.exitButton = &Kit::MakeButton(canvas, "ExitButton", Place::Corner({1, 0}, {-116, 30}, {150, 48}), "Exit app",
                                      {0.55f, 0.16f, 0.14f, 1});
    out.exitToggle = &out.moreButton->gameObject().AddComponent<Orbenix::GUI::PhantomButtonController>();
    out.exitToggle->phantomButton = &out.exitButton->gameObject();
    Orbenix::GUI::PhantomButtonController& exitToggle = *out.exitToggle;
    Bind(*out.moreButton, [&exitToggle] { exitToggle.Toggle(); });

    out.versionLabel = &Kit::Label(canvas, "VersionLabel", Place::Corner({0, 0}, {40, 34}, {kVersionWidth, 30}), "Version " + t.version, 18,
                                   Palette::kMuted, TextAnchor::MiddleLeft);

    // The hidden preview control lies over the title, above it in drawing order.
    out.hiddenPreviewControl = &Kit::TapArea(canvas, "HiddenPreviewControl", Place::Corner({0, 1}, {30, -16}, {410, 84}));
    out.goToPreview = &out.hiddenPreviewControl->gameObject().AddComponent<Orbenix::Preview::GoToPreview>();
    out.goToPreview->requiredClicks = t.requiredClicks;
    Orbenix::Preview::GoToPreview& goToPreview = *out.goToPreview;
    Bind(*out.hiddenPreviewControl, [&goToPreview] { goToPreview.OnClick(); });

    BuildColourSettings(canvas, out);

    out.screenSaver = &holder.AddComponent<Orbenix::Preview::ScreenSaver>();
    out.screenSaver->demoModeTime = t.demoModeTime;
    Orbenix::Preview::ScreenSaver& saver = *out.screenSaver;
    // Dragging a slider holds the pointer anyway; a change from elsewhere counts as use too.
    const ColourPicker& picker = *out.colourPicker;
    for (engine::ui::Slider* slider : {picker.hueSlider, picker.satSlider, picker.brightSlider, out.settingsMenu->slider}) {
        slider->onValueChanged.Subscribe([&saver](float) { saver.ResetTime(); });
    }
}

void BuildFaceOverlay(GameObject& holder, const ShellTunables& t, ShellScreens& out) {
    GameObject& canvas = CanvasOn(holder, "FaceCanvas", t, 0);

    out.emotionTapArea = &Kit::TapArea(canvas, "EmotionTapArea", Place::Fill({0, 0}, {0.5f, 1}));
    out.emotionsDemo = &out.emotionTapArea->gameObject().AddComponent<Orbenix::Preview::EmotionsDemoChanger>();
    out.colourTapArea = &Kit::TapArea(canvas, "ColourTapArea", Place::Fill({0.5f, 0}, {1, 1}));
    out.eyeColourDemo = &out.colourTapArea->gameObject().AddComponent<Orbenix::Preview::EyeColourDemoChanger>();
    out.eyeColourDemo->eyeColours.clear();
    for (const Colour& c : t.eyeColours) out.eyeColourDemo->eyeColours.push_back(ToColor(c));
    Orbenix::Preview::EmotionsDemoChanger& emotions = *out.emotionsDemo;
    Orbenix::Preview::EyeColourDemoChanger& colours = *out.eyeColourDemo;
    Bind(*out.emotionTapArea, [&emotions] { emotions.OnClick(); });
    Bind(*out.colourTapArea, [&colours] { colours.OnClick(); });

    out.previewText = &Kit::Label(canvas, "PreviewLabel", Place::Corner({0.5f, 0}, {0, 20}, {1000, 84}),
                                  "<color=#FA9605>PREVIEW MODE</color>\nTap the left half to change the mood, the right half "
                                  "to change the eye colour",
                                  22, Palette::kText, TextAnchor::LowerCenter);
    out.previewLabel = &out.previewText->gameObject().AddComponent<Orbenix::Preview::PreviewLabel>();
    out.previewLabel->previewText = out.previewText;

    // The menu fades out after a quiet while and back in at the next touch.
    GameObject& menu = Kit::Widget(canvas, "FaceMenu", Place::Fill());
    out.backButton = &Kit::MakeButton(menu, "BackButton", Place::Corner({0, 1}, {32, -28}, {140, 52}), "\xE2\x80\xB9 Back");
    Button& faceHelp = HelpButton(menu, {-32, -26});
    auto& animator = menu.AddComponent<UiAnimator>();
    animator.AddParameter(Orbenix::GUI::HideableMenu::kMenuActiveParameter, true);
    auto& shown = animator.AddState("Shown", kMenuFadeIn);
    auto& hidden = animator.AddState("Hidden", kMenuFadeOut);
    for (Button* b : {out.backButton, &faceHelp}) {
        GameObject& button = b->gameObject();
        GameObject& label = *button.FindChild("Label");
        for (GameObject* part : {&button, &label}) {
            const float alpha = engine::ui::ReadProperty(*part, AnimatedProperty::Alpha);
            shown.Track(*part, AnimatedProperty::Alpha, {{kMenuFadeIn, alpha, Ease::Linear}}, true);
            hidden.Track(*part, AnimatedProperty::Alpha, {{kMenuFadeOut, 0, Ease::Linear}}, true);
        }
        // A faded button takes no taps: the touch that brings the menu back does only that.
        shown.Track(button, AnimatedProperty::Interactable, {{0, 1}});
        hidden.Track(button, AnimatedProperty::Interactable, {{0, 1}, {kMenuFadeOut, 0}});
    }
    shown.TransitionTo("Hidden", Orbenix::GUI::HideableMenu::kMenuActiveParameter, false, false);
    hidden.TransitionTo("Shown", Orbenix::GUI::HideableMenu::kMenuActiveParameter, true, false);
    out.faceMenuAnimator = &animator;

    out.faceTour = BuildTour(canvas, Place::Corner({0.5f, 0}, {0, 16}, {kFaceTourWidth, kFaceTourHeight}), kFaceSlides,
                             kFaceClosing, 1, {.oneRow = true, .opaque = true});
    out.faceTour.helpButton = &faceHelp;
    Orbenix::GUI::HelpMenu& faceMenuTour = *out.faceTour.menu;
    Bind(*out.faceTour.helpButton, [&faceMenuTour] { faceMenuTour.ManualHelpOpen(); });

    out.faceMenu = &menu.AddComponent<Orbenix::GUI::HideableMenu>();
    out.faceMenu->animator = &animator;
    out.faceMenu->minTimeActive = t.minTimeActive;
    out.faceMenu->helpMenuSlides = out.faceTour.slides;
    out.faceMenu->helpMenuSlides.push_back(out.faceTour.helpButtonSlide);
}

// Both screens, the banner and the start-up object; building ends by starting the app.
void LayOut(engine::Scene& scene, engine::Assets& assets, const ShellTunables& t, ShellScreens& out) {

    Controllers::InstallLinkShell();  // the link's screen changes and messages reach the switcher and the banner
    // First in the scene, so a new screen size is laid out before the widgets' input looks.
    out.follower = &scene.CreateObject("ScreenLayout").AddComponent<ScreenLayoutFollower>();
    out.follower->reference = t.referenceResolution;
    // This is the scene's single input component; Complete tells the diagnostics not to add
    // another, which would handle the same touches again.
    GameObject& events = scene.CreateObject("EventSystem");
    events.AddComponent<engine::ui::UiInput>();
    out.link = &scene.CreateObject("PanelCentralZelto").AddComponent<Orbenix::BleCommunication::CentralZeltoScript>();
    BuildBanner(scene, t, out);

    // Names and tags come from the switcher's own constants, by which it finds the two screens.
    // Writing them out here would let the two sides drift apart.
    GameObject& main = Root(scene, std::string(Controllers::SceneSwitcher::kSceneHolderNames[Controllers::SceneSwitcher::kMainScene]),
                            std::string(Controllers::SceneSwitcher::kSceneHolderTag));
    GameObject& face = Root(scene, std::string(Controllers::SceneSwitcher::kSceneHolderNames[Controllers::SceneSwitcher::kFaceScene]),
                            std::string(Controllers::SceneSwitcher::kSceneHolderTag));
    out.mainScene = &main;
    out.faceScene = &face;

    // The face screen is held on the heap so that its address survives when ShellScreens is
    // returned by value. The start-up object and the follower keep pointers into its rig, which
    // would dangle if it moved.
    out.face = std::make_unique<Orbenix::Face::FaceScreen>(Orbenix::Face::FaceScreenBuilder::Build(face, assets, t.face));
    // Without the clips building stops here with ok still false and the reason in error. Build
    // then skips Complete, so the screens' pointers stay unset, while the banner, the link object
    // and the follower are already in the scene.
    if (!out.face->clipsLoaded) {
        out.error = out.face->error;
        return;
    }
    BuildMainScreen(main, t, out);
    BuildFaceOverlay(face, t, out);

    // After the face's tour in the hierarchy, so the tour has decided whether it shows when the
    // face asks whether it is up.
    out.faceStartup = &face.CreateChild("FaceStartup").AddComponent<FaceStartupWaitTime>();
    out.faceStartup->faceObject = &out.face->rig.anim_root;
    out.faceStartup->centralZeltoScript = out.link;
    // Taking the front needs at least one slide in the face's tour; an empty kFaceSlides would
    // make this undefined behaviour.
    out.faceStartup->helpMenu = out.faceTour.slides.front();

    auto& back = out.backButton->gameObject().AddComponent<Orbenix::GUI::GoToMenuScript>();
    back.centralZeltoScript = out.link;
    Bind(*out.backButton, [&back] { back.OnClicked(); });

    // Both screens are up at load, as the switcher's search expects; the start-up object then
    // shows the main screen alone.
    main.SetActive(true);
    face.SetActive(true);
    out.appStart = &scene.CreateObject("AppStart").AddComponent<Controllers::OnAppStart>();
    // The pointer itself is copied into the handler. Capturing out would tie the button to a
    // ShellScreens that has been returned to the caller by the time someone taps it.
    Bind(*out.exitButton, [appStart = out.appStart] { appStart->OnExitClicked(); });
    // Set as the very last step, since Complete dereferences pointers from both screen builders
    // without checking them.
    out.ok = true;
}

// What the layout leaves to the running app, in the order the app has always set it: the tunables
// its components read on their own, the diagnostics, then the chooser, whose scanner starts
// searching as soon as it is up.
void Complete(const ShellTunables& t, ShellScreens& out) {
    Orbenix::BleCommunication::CentralZeltoScript& link = *out.link;
    Orbenix::Face::FaceScreen& face = *out.face;
    link.playStoreId = t.storeLink;
    link.appleId = t.otherStoreLink;
    face.procAnim.anim_eyeDir_left.Speed = t.eyeTurnSpeed;
    face.procAnim.anim_eyeDir_right.Speed = t.eyeTurnSpeed;
    face.eyeTargetSetter.dartRandomInterval = t.dartInterval;
    if (face.rig.highlightMaterial) face.rig.highlightMaterial->SetColor(ToColor(t.highlightColour));

    Orbenix::Dev::DiagnosticsLayout diagnostics;
    diagnostics.addUiInput = false;  // the layout has the scene's one
    diagnostics.statsShownAtStart = t.statsShownAtStart != 0;
    out.diagnostics = Orbenix::Dev::BuildDiagnostics(link.gameObject(), *out.faceScene, out.mainScene, diagnostics);

    ScreenLayoutFollower& f = *out.follower;
    f.canvases.push_back(out.bannerSlot->parent()->GetComponent<engine::ui::Canvas>());
    for (GameObject* holder : {out.mainScene, out.faceScene}) {
        if (GameObject* c = holder->FindChild(holder == out.mainScene ? "MainCanvas" : "FaceCanvas")) {
            f.canvases.push_back(c->GetComponent<engine::ui::Canvas>());
        }
    }
    f.dongleArea = out.dongleArea->GetComponent<engine::ui::RectTransform>();
    f.mainTour = out.mainTour.root->GetComponent<engine::ui::RectTransform>();
    f.versionLabel = out.versionLabel->GetComponent<engine::ui::RectTransform>();
    f.bannerSlot = out.bannerSlot->GetComponent<engine::ui::RectTransform>();
    f.faceScreen = out.faceScene;
    f.rightEye = &face.rig.rightSocket;
    f.leftEye = &face.rig.leftSocket;
    f.eyeRadius = Orbenix::Face::FaceRig::kEyeRadius;
    f.eyeSpacing = t.eyeSpacing;
    f.eyeSpacingPortrait = t.eyeSpacingPortrait;
    f.previewLabel = out.previewText->GetComponent<engine::ui::RectTransform>();
    f.previewText = out.previewText;
    f.faceTour = out.faceTour.root->GetComponent<engine::ui::RectTransform>();
    for (const HelpTourParts* tour : {&out.mainTour, &out.faceTour}) {
        f.orientedTexts.insert(f.orientedTexts.end(), tour->orientedTexts.begin(), tour->orientedTexts.end());
    }
    if (!out.diagnostics.screens.empty() && out.diagnostics.screens.front().button) {
        f.logButton = out.diagnostics.screens.front().button->GetComponent<engine::ui::RectTransform>();
    }
    if (out.diagnostics.screens.size() > 1 && out.diagnostics.screens.back().button) {
        f.faceLogButton = out.diagnostics.screens.back().button->GetComponent<engine::ui::RectTransform>();
    }
    f.Apply(engine::Screen::width(), engine::Screen::height());

    out.dongles = Orbenix::GUI::DongleChooserLayout::Build({out.dongleArea, out.dongleList, out.connectButtons,
                                                            out.refreshButtonSlot, out.bluetoothButtonSlot,
                                                            out.troubleshootingPanel},
                                                           &link, out.mainTour.menu, t.supportContact);
    if (out.dongles.chooser) out.dongles.chooser->autoConnect = t.autoConnect;
}

}  // namespace

// Reads as false until Complete has set the face screen, so an early Update lays out for the main
// screen.
bool ScreenLayoutFollower::FaceShown() const { return faceScreen && faceScreen->activeInHierarchy(); }

bool ScreenLayoutFollower::PreviewShown() const {
    return previewText && previewText->enabled() && previewText->gameObject().activeInHierarchy();
}

// Packs both buttons into one number that Update can compare: 1 for the main log, 2 for the
// face's, 3 for both, 0 for none. A set bit also proves that the pointer is not null, which Apply
// relies on.
int ScreenLayoutFollower::LogsShown() const {
    return (logButton && logButton->gameObject().activeInHierarchy() ? 1 : 0) |
           (faceLogButton && faceLogButton->gameObject().activeInHierarchy() ? 2 : 0);
}

void ScreenLayoutFollower::Update() {
    if (engine::Screen::width() != width_ || engine::Screen::height() != height_ || LogsShown() != logsShown_ ||
        FaceShown() != faceShown_ || PreviewShown() != previewShown_) {
        Apply(engine::Screen::width(), engine::Screen::height());
    }
}

void ScreenLayoutFollower::Apply(int width, int height) {
    width_ = width;
    height_ = height;
    if (width <= 0 || height <= 0 || !(reference.x > 0 && reference.y > 0)) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    portrait_ = h > w;
    const Vec2 ref = portrait_ ? Vec2{std::min(reference.x, reference.y), std::max(reference.x, reference.y)}
                               : Vec2{std::max(reference.x, reference.y), std::min(reference.x, reference.y)};
    // The tighter side sets the unit, so the whole reference size fits and the other side gains room.
    const bool byWidth = w / ref.x <= h / ref.y;
    const float scale = byWidth ? w / ref.x : h / ref.y;
    for (engine::ui::Canvas* c : canvases) {
        if (!c) continue;
        c->referenceResolution = ref;
        c->matchWidthOrHeight = byWidth ? 0.0f : 1.0f;
    }
    const Vec2 units{w / scale, h / scale};

    const float spacing = portrait_ ? eyeSpacingPortrait : eyeSpacing;
    for (auto [eye, side] : {std::pair{rightEye, -1.0f}, std::pair{leftEye, 1.0f}}) {
        if (!eye) continue;
        engine::Vec3 p = eye->localPosition();
        p.x = side * spacing * eyeRadius;
        eye->SetLocalPosition(p);
    }

    auto set = [](engine::ui::RectTransform* t, const Place& p) {
        if (!t) return;
        t->anchorMin = p.anchorMin;
        t->anchorMax = p.anchorMax;
        t->pivot = p.pivot;
        t->anchoredPosition = p.position;
        t->sizeDelta = p.size;
    };
    // Header 130 units, footer 92; in portrait the banner has a band of its own over the footer.
    for (const OrientedText& o : orientedTexts) {
        if (o.text) o.text->text = portrait_ ? o.portrait : o.landscape;
    }
    if (portrait_) {
        set(dongleArea, Place::Fill({0, 0.5f}, {1, 1}, {40, 8}, {40, 130}));
        set(mainTour, Place::Fill({0, 0}, {1, 0.5f}, {40, 176}, {40, 8}));
    } else {
        set(dongleArea, Place::Fill({0, 0}, {0.55f, 1}, {40, 92}, {12, 130}));
        set(mainTour, Place::Fill({0.55f, 0}, {1, 1}, {12, 92}, {40, 130}));
    }
    // The version label starts right of the development build's log button, which sits on a
    // canvas of its own in the same corner.
    logsShown_ = LogsShown();
    float versionX = 40;
    if (logsShown_ & 1) versionX = std::max(versionX, logButton->rect({w, h}).xMax() / scale + 16);
    set(versionLabel, Place::Corner({0, 0}, {versionX, 34}, {kVersionWidth, 30}));

    faceShown_ = FaceShown();
    if (faceShown_ && portrait_) {
        set(bannerSlot, Place::Corner({0.5f, 1}, {0, -kFaceButtonsBand}, {std::min(kBannerWidth, units.x - 48), kBannerHeight}));
    } else if (faceShown_) {
        // Between Back (up to 172 units from the left) and "?" at the right.
        set(bannerSlot, Place::Corner({0.5f, 1}, {0, -18}, {std::min(kBannerWidth, units.x - 2 * 188), kBannerHeight}));
    } else if (portrait_) {
        set(bannerSlot, Place::Corner({0.5f, 0}, {0, 92}, {std::min(kBannerWidth, units.x - 80), kBannerHeight}));
    } else {
        // In the footer between the version label and the exit control: centred on the screen
        // where that leaves it room, else moved toward the side that has it.
        const float left = versionX + kVersionWidth + kBannerGap, right = units.x - kExitReach - kBannerGap;
        const float span = std::max(0.0f, std::min(kBannerWidth, right - left));
        const float centre = std::clamp(units.x / 2, left + span / 2, std::max(left + span / 2, right - span / 2));
        set(bannerSlot, Place::Corner({0, 0}, {centre - span / 2, 8}, {span, kBannerHeight}));
    }
    // A portrait screen is too narrow for the preview label between the face screen's log and
    // statistics buttons: it goes above them, and the face's tour above it.
    float previewY = 20;
    if ((logsShown_ & 2) && portrait_) previewY = std::max(previewY, faceLogButton->rect({w, h}).yMax() / scale + 8);
    set(previewLabel, Place::Corner({0.5f, 0}, {0, previewY}, {std::min(1000.0f, units.x - 48), 84}));
    // The face's tour keeps clear of the development build's buttons, and of the preview label
    // while that shows.
    previewShown_ = PreviewShown();
    float tourY = 16;
    if (logsShown_ & 2) tourY = std::max(tourY, faceLogButton->rect({w, h}).yMax() / scale + 8);
    if (previewShown_) tourY = std::max(tourY, previewY + 96);
    set(faceTour, Place::Corner({0.5f, 0}, {0, tourY},
                                {std::min(kFaceTourWidth, units.x - 48), portrait_ ? kFaceTourHeightPortrait : kFaceTourHeight}));
}

// Lays out for a given size at once. If that size differs from the engine's screen size, the
// follower's next Update replaces it. Without a follower nothing happens.
void ShellLayout::Relayout(ShellScreens& screens, int width, int height) {
    if (screens.follower) screens.follower->Apply(width, height);
}

// Callers should check ok before using the result: on failure it holds error and a partly filled
// set of pointers. The result also owns the face screen, so it has to be kept for as long as the
// scene runs.
ShellScreens ShellLayout::Build(engine::Scene& scene, engine::Assets& assets, const ShellTunables& tunables) {
    ShellScreens out;
    LayOut(scene, assets, tunables, out);
    if (out.ok) Complete(tunables, out);
    return out;
}

}  // namespace shell
