#pragma once
// Start-up: keeps the screen on, aims for 30 frames a second and shows the main screen. The back
// key quits at once, whatever screen is up.

#include "engine/Component.h"

namespace Orbenix::Controllers {

class OnAppStart : public engine::Component {
public:
    static constexpr int kTargetFrameRate = 30;

    void OnExitClicked();

protected:
    void OnEnable() override;
    void Update() override;
};

}  // namespace Orbenix::Controllers
