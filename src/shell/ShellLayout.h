#pragma once
// Layout code for the whole app: the link's object, the two screens side by side (the main
// screen and the face screen, both shown until the start-up switch), the banner over both, and
// the start-up object that picks the main screen. Every reference the layout sets is set here;
// the app adds the backends and the radio wiring.
//
//   MainScene  [SceneHolder]   title with the hidden preview control, help button, colours
//                              button, the dongle area (filled by the dongle chooser's layout),
//                              the help tour, the colour settings panel, the exit control, the
//                              version label; ScreenSaver
//   FaceScene  [SceneHolder]   the face (FaceScreenBuilder, with "ScriptObj"), two demonstration
//                              tap areas, the preview label, the fading menu (back, help), the
//                              face's help tour; FaceStartupWaitTime
//   PanelCentralZelto          the link component
//   NotificationBanner         the banner, drawn over both screens
//   EventSystem                the widgets' input
//   AppStart                   OnAppStart, added last: its activation makes the first switch

#include <memory>
#include <string>
#include <vector>

#include "dev/DiagnosticsBuilder.h"
#include "engine/Assets.h"
#include "engine/Component.h"
#include "face/FaceScreenBuilder.h"
#include "gui/DongleChooserLayout.h"
#include "shell/ShellTunables.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine
namespace engine::ui {
class Button;
class Canvas;
class RectTransform;
class Slider;
class Text;
class Toggle;
class UiAnimator;
}  // namespace engine::ui
namespace Orbenix::BleCommunication {
class CentralZeltoScript;
}
namespace Orbenix::GUI {
class HelpMenu;
class HideableMenu;
class NotificationShower;
class PhantomButtonController;
}  // namespace Orbenix::GUI
namespace Orbenix::Preview {
class EmotionsDemoChanger;
class EyeColourDemoChanger;
class GoToPreview;
class PreviewLabel;
class ScreenSaver;
}  // namespace Orbenix::Preview
class ColourPicker;
class FaceStartupWaitTime;
class SettingsMenu;

namespace Orbenix::Controllers {
class OnAppStart;
}

namespace shell {

// A text that names where something is on the screen, in both orientations.
struct OrientedText {
    engine::ui::Text* text = nullptr;
    std::string landscape, portrait;
};

// What moves when the screen changes shape, and the rule that places it: portrait stacks the
// dongle area over the tour, landscape sets them side by side, and the tours' words follow; a
// layout unit is as large as lets the orientation's reference size fit the screen whole.
class ScreenLayoutFollower : public engine::Component {
public:
    engine::Vec2 reference{1280, 720};            // landscape reference; portrait uses it turned
    std::vector<engine::ui::Canvas*> canvases;    // the screens' and the banner's
    engine::ui::RectTransform* dongleArea = nullptr;
    engine::ui::RectTransform* mainTour = nullptr;
    engine::ui::RectTransform* versionLabel = nullptr;
    engine::ui::RectTransform* bannerSlot = nullptr;
    const engine::GameObject* faceScreen = nullptr;  // while it shows, the banner sits at its top
    engine::ui::RectTransform* previewLabel = nullptr;
    const engine::ui::Text* previewText = nullptr;  // while it shows, the face's tour sits above it
    engine::ui::RectTransform* faceTour = nullptr;
    const engine::ui::RectTransform* logButton = nullptr;      // development builds: the main screen's
    const engine::ui::RectTransform* faceLogButton = nullptr;  // and the face screen's
    engine::GameObject* rightEye = nullptr;       // the eye sockets, set apart by the spacing
    engine::GameObject* leftEye = nullptr;
    float eyeRadius = 0.02f;
    float eyeSpacing = 1.5f;                      // centres apart, in eyeball diameters
    float eyeSpacingPortrait = 1.2f;
    std::vector<OrientedText> orientedTexts;      // the tours' words for where things are

    // Lays everything out for a screen of width x height pixels (nothing for an empty size).
    void Apply(int width, int height);
    bool portrait() const { return portrait_; }

protected:
    void Update() override;  // follows engine::Screen's size

private:
    int LogsShown() const;
    bool FaceShown() const;
    bool PreviewShown() const;
    int width_ = 0, height_ = 0;
    bool portrait_ = false;
    int logsShown_ = 0;       // which of the log buttons were up when last laid out
    bool faceShown_ = false;
    bool previewShown_ = false;
};

// A help tour as laid out.
struct HelpTourParts {
    engine::GameObject* root = nullptr;
    Orbenix::GUI::HelpMenu* menu = nullptr;
    std::vector<engine::GameObject*> slides;
    engine::GameObject* helpButtonSlide = nullptr;
    engine::ui::Button* nextButton = nullptr;
    engine::ui::Button* prevButton = nullptr;
    engine::ui::Button* lastPrevButton = nullptr;
    engine::ui::Button* closeButton = nullptr;
    engine::ui::Toggle* dontShowAgain = nullptr;
    engine::ui::Button* helpButton = nullptr;  // the screen's "?" that reopens the tour
    std::vector<OrientedText> orientedTexts;   // slides that say where things are
};

// Everything the layout placed, for the app's wiring and for tests.
struct ShellScreens {
    bool ok = false;
    std::string error;  // when not ok: what failed (a face clip that did not load)

    engine::GameObject* mainScene = nullptr;
    engine::GameObject* faceScene = nullptr;
    Orbenix::BleCommunication::CentralZeltoScript* link = nullptr;
    Orbenix::Controllers::OnAppStart* appStart = nullptr;
    Orbenix::GUI::NotificationShower* banner = nullptr;
    engine::ui::Text* bannerText = nullptr;
    engine::GameObject* bannerSlot = nullptr;     // where the banner shows; it rests below the screen
    ScreenLayoutFollower* follower = nullptr;     // re-lays out both screens for a new size

    // Main screen.
    engine::ui::Text* title = nullptr;
    engine::ui::Button* hiddenPreviewControl = nullptr;
    Orbenix::Preview::GoToPreview* goToPreview = nullptr;
    Orbenix::Preview::ScreenSaver* screenSaver = nullptr;
    HelpTourParts mainTour;
    engine::ui::Button* settingsButton = nullptr;
    Orbenix::GUI::PhantomButtonController* settingsToggle = nullptr;
    engine::GameObject* settingsPanel = nullptr;  // over a shade of the whole screen, which comes and goes with it
    engine::ui::Button* settingsDoneButton = nullptr;
    ColourPicker* colourPicker = nullptr;
    SettingsMenu* settingsMenu = nullptr;
    engine::ui::Button* moreButton = nullptr;
    Orbenix::GUI::PhantomButtonController* exitToggle = nullptr;
    engine::ui::Button* exitButton = nullptr;
    engine::ui::Text* versionLabel = nullptr;
    // Room for the dongle chooser's widgets: its list, connect and stop buttons, refresh,
    // troubleshooting panel and Bluetooth button go under these.
    engine::GameObject* dongleArea = nullptr;
    engine::GameObject* dongleList = nullptr;
    engine::GameObject* connectButtons = nullptr;
    engine::GameObject* refreshButtonSlot = nullptr;
    engine::GameObject* bluetoothButtonSlot = nullptr;
    engine::GameObject* troubleshootingPanel = nullptr;
    Orbenix::GUI::DongleChooserParts dongles;  // the chooser built into those slots

    // Face screen.
    std::unique_ptr<Orbenix::Face::FaceScreen> face;
    FaceStartupWaitTime* faceStartup = nullptr;
    engine::ui::Button* emotionTapArea = nullptr;
    engine::ui::Button* colourTapArea = nullptr;
    Orbenix::Preview::EmotionsDemoChanger* emotionsDemo = nullptr;
    Orbenix::Preview::EyeColourDemoChanger* eyeColourDemo = nullptr;
    Orbenix::Preview::PreviewLabel* previewLabel = nullptr;
    engine::ui::Text* previewText = nullptr;
    Orbenix::GUI::HideableMenu* faceMenu = nullptr;
    engine::ui::UiAnimator* faceMenuAnimator = nullptr;
    engine::ui::Button* backButton = nullptr;
    HelpTourParts faceTour;

    // The log file, log panel and statistics overlay (a release build shows and writes none).
    Orbenix::Dev::Diagnostics diagnostics{};
};

class ShellLayout {
public:
    // Builds everything into scene and starts the app (the main screen comes up): both screens,
    // the dongle chooser (its scanner starts searching on the installed radio), the diagnostics,
    // every tunable applied. The app and the tests both build with this one call. On a face clip
    // that cannot be loaded it stops with ok false and the error, before anything wakes.
    static ShellScreens Build(engine::Scene& scene, engine::Assets& assets, const ShellTunables& tunables);

    // Lays both screens out again for a screen of width x height pixels (a resized or rotated
    // window). The layout also follows engine::Screen's size by itself at the next frame; this
    // is for a caller that wants the new layout before then.
    static void Relayout(ShellScreens& screens, int width, int height);
};

}  // namespace shell
