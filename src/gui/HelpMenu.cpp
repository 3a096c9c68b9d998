/*
 * Shows one slide at a time together with the buttons that suit it, with currentSlide as the
 * shared position. OnEnable starts the tour by itself while its preference is unset, and
 * ManualHelpOpen starts it on request. Both set currentSlide to -1 and step forward, which lands
 * on slide 0. SetToggle and ManualClose end the tour and store the preference.
 */
#include "gui/HelpMenu.h"

#include <algorithm>
#include <string_view>

#include "ble/CentralZeltoScript.h"
#include "engine/Build.h"
#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/ui/Toggle.h"

namespace Orbenix::GUI {
namespace {

void Show(engine::GameObject* o, bool show) {
    if (o) o->SetActive(show);
}

void ShowAll(const std::vector<engine::GameObject*>& objects, bool show) {
    for (engine::GameObject* o : objects) Show(o, show);
}

}  // namespace

void HelpMenu::OnEnable() {
    const bool developmentRun = engine::Build::isDevelopment() || engine::Build::isDevelopmentHost();
    // Has to run before the preference is read, so that isFirstRun comes out true.
    if (developmentRun) engine::PlayerPrefs::DeleteAll();

    isFirstRun = engine::PlayerPrefs::GetInt(PreferenceKey(sceneId), 0) == 0;

    // Preview mode straight after start has no dongle to explain the face for; the face tour
    // waits for the first connection attempt.
    const bool previewBeforeAnyConnection =
        !developmentRun && sceneId == 1 && BleCommunication::CentralZeltoScript::CurrentlyConnectedDevice().empty();
    if (!isFirstRun || previewBeforeAnyConnection) {
        if (!slides.empty()) Show(slides.front(), false);
        return;
    }

    currentSlide = -1;
    ShowToggle(true);
    ChangeSlide(true);
}

void HelpMenu::ChangeSlide(bool isNext) {
    Show(helpButtonSlide, false);
    if (slides.empty()) return;
    currentSlide += isNext ? 1 : -1;
    // Stops at either end instead of wrapping: with four slides, next on index 3 gives 4 and is
    // brought back to 3.
    currentSlide = std::clamp(currentSlide, 0, static_cast<int>(slides.size()) - 1);
    for (std::size_t i = 0; i < slides.size(); ++i) Show(slides[i], static_cast<int>(i) == currentSlide);
    ActivateButtons();
}

void HelpMenu::ActivateButtons() {
    const int last = static_cast<int>(slides.size()) - 1;
    // A lone slide does not count as the last one; it keeps the change buttons, with "PrevButton"
    // hidden because the index is 0.
    if (currentSlide == last && last > 0) {
        ShowAll(changeSlidesButtons, false);
        ShowAll(lastSlideButtons, true);
        return;
    }
    ShowAll(lastSlideButtons, false);
    for (engine::GameObject* b : changeSlidesButtons) {
        if (b) b->SetActive(currentSlide != 0 || b->name() != "PrevButton");
    }
}

void HelpMenu::SetToggle() {
    MarkSeen();
    ShowToggle(false);
    ShowAll(slides, false);
    Show(helpButtonSlide, true);
    ShowAll(changeSlidesButtons, false);
    for (engine::GameObject* b : lastSlideButtons) {
        if (b) b->SetActive(!std::string_view(b->name()).starts_with("Prev"));
    }
}

void HelpMenu::ManualHelpOpen() {
    // Clears whatever an earlier tour left on screen. It also stores the preference, so opening
    // the tour by hand counts as having seen it.
    ManualClose();
    currentSlide = -1;
    ShowToggle(false);
    ChangeSlide(true);
}

void HelpMenu::ManualClose() {
    Show(helpButtonSlide, false);
    ShowAll(slides, false);
    ShowToggle(false);
    ShowAll(changeSlidesButtons, false);
    ShowAll(lastSlideButtons, false);
    MarkSeen();
}

void HelpMenu::ShowToggle(bool show) {
    if (hideSlideToggle && hideSlideToggle->gameObject().parent()) hideSlideToggle->gameObject().parent()->SetActive(show);
}

void HelpMenu::MarkSeen() { engine::PlayerPrefs::SetInt(PreferenceKey(sceneId), 1); }

}  // namespace Orbenix::GUI
