#pragma once
// A first-run tour of help slides for one screen: next and previous buttons, a don't-show-again
// toggle and a closing slide that shows where the help button is. Once the tour has been closed
// or declined, the preference "Help_<sceneId>" holds 1 and the tour no longer comes up by
// itself; the help button brings it back at any time.
//
// Development builds and the development host forget every preference on activation, so the
// tours always show there.

#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Toggle;
}

namespace Orbenix::GUI {

class HelpMenu : public engine::Component {
public:
    std::vector<engine::GameObject*> slides;
    engine::GameObject* helpButtonSlide = nullptr;
    std::vector<engine::GameObject*> changeSlidesButtons;  // next and previous; previous is named "PrevButton"
    std::vector<engine::GameObject*> lastSlideButtons;     // those named "Prev..." lead back
    engine::ui::Toggle* hideSlideToggle = nullptr;         // its parent object is shown and hidden
    int sceneId = 0;

    int currentSlide = -1;
    bool isFirstRun = false;

    static std::string PreferenceKey(int sceneId) { return "Help_" + std::to_string(sceneId); }

    void ChangeSlide(bool isNext);
    void SetToggle();
    void ManualHelpOpen();
    void ManualClose();

protected:
    void OnEnable() override;

private:
    void ActivateButtons();
    void ShowToggle(bool show);
    void MarkSeen();
};

}  // namespace Orbenix::GUI
