/*
 * Keeps one live banner in a static pointer, claimed in Awake and released in OnDestroy. The
 * static Show forwards to that banner's ShowMessage, which sets the text before starting the
 * animation; OnAnimationEnd then clears the flag that ShowMessage raised.
 */
#include "gui/NotificationShower.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAnimator.h"

namespace Orbenix::GUI {

void NotificationShower::Awake() {
    // One banner for the whole run: a second one (a layout that brings its own) goes away.
    if (_instance == nullptr) {
        _instance = this;
        return;
    }
    if (_instance != this) scene().Destroy(gameObject());
}

void NotificationShower::OnDestroy() {
    // A duplicate discarded by Awake comes through here too, and must not clear the pointer to the
    // surviving banner.
    if (_instance == this) _instance = nullptr;
}

void NotificationShower::ShowMessage(std::string_view messageToShow) {
    if (messageHolder) messageHolder->text = std::string(messageToShow);
    if (animator) {
        animator->Play(animationName);
        animator->SetBool(shouldShowAnimation, true);
    }
}

void NotificationShower::OnAnimationEnd() {
    if (animator) animator->SetBool(shouldShowAnimation, false);
}

void NotificationShower::Show(std::string_view messageToShow) {
    if (_instance) {
        _instance->ShowMessage(messageToShow);
        return;
    }
    engine::Debug::LogWarning("No notification banner for the message: " + std::string(messageToShow));
}

}  // namespace Orbenix::GUI
