#pragma once
// The app's one transient banner. Anyone shows a message through Instance(); a message shown
// while another is up replaces its text at once (messages are not queued).
//
// The banner's animator plays `animationName` for each message and keeps the banner up while the
// bool parameter `shouldShowAnimation` is true; the animation calls OnAnimationEnd at its end,
// which lets it slide out.

#include <string>
#include <string_view>

#include "engine/Component.h"

namespace engine::ui {
class Text;
class UiAnimator;
}  // namespace engine::ui

namespace Orbenix::GUI {

class NotificationShower : public engine::Component {
public:
    engine::ui::UiAnimator* animator = nullptr;
    engine::ui::Text* messageHolder = nullptr;
    std::string animationName;
    std::string shouldShowAnimation;

    // The first banner activated; null before that, and after it is destroyed.
    static NotificationShower* Instance() { return _instance; }

    void ShowMessage(std::string_view messageToShow);
    void OnAnimationEnd();

    // ShowMessage on the banner, or a warning in the log when the layout has none.
    static void Show(std::string_view messageToShow);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline NotificationShower* _instance = nullptr;
};

}  // namespace Orbenix::GUI
