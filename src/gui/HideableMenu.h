#pragma once
// An overlay menu that fades away after minTimeActive seconds without touches, keys or pointer
// buttons and comes back with the next one. While a help slide is visible the menu stays, so the
// tour never points at buttons that have faded.

#include <vector>

#include "engine/Component.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class UiAnimator;
}

namespace Orbenix::GUI {

class HideableMenu : public engine::Component {
public:
    static constexpr const char* kMenuActiveParameter = "IsMenuActive";

    engine::ui::UiAnimator* animator = nullptr;
    float minTimeActive = 5;
    std::vector<engine::GameObject*> helpMenuSlides;

    float lastTimeTapped = 0;
    bool isMenuActive = false;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void SetMenuActive(bool active);
    bool AnySlideVisible() const;
};

}  // namespace Orbenix::GUI
