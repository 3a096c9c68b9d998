/*
 * Shows the menu on a touch or key and hides it after minTimeActive without input. lastTimeTapped
 * marks the start of the quiet period, which enabling the component also restarts.
 */
#include "gui/HideableMenu.h"

#include "engine/AnyInput.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/UiAnimator.h"

namespace Orbenix::GUI {

void HideableMenu::OnEnable() {
    lastTimeTapped = engine::Time::time();
    SetMenuActive(true);
}

void HideableMenu::Update() {
    const float now = engine::Time::time();
    if (engine::Input::touchCount() > 0 || engine::Input::anyKey()) {
        lastTimeTapped = now;
        if (!isMenuActive) SetMenuActive(true);
        return;
    }
    if (now > lastTimeTapped + minTimeActive && isMenuActive) {
        // A visible slide starts a new quiet period instead of letting the menu hide, so the
        // slides are looked at again only after another minTimeActive.
        if (AnySlideVisible()) {
            lastTimeTapped = now;
        } else {
            SetMenuActive(false);
        }
    }
}

void HideableMenu::SetMenuActive(bool active) {
    isMenuActive = active;
    if (animator) animator->SetBool(kMenuActiveParameter, active);
}

bool HideableMenu::AnySlideVisible() const {
    for (const engine::GameObject* s : helpMenuSlides) {
        if (s && s->activeInHierarchy()) return true;
    }
    return false;
}

}  // namespace Orbenix::GUI
