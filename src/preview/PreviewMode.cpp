#include "preview/PreviewMode.h"

#include "ble/CentralZeltoScript.h"
#include "controllers/SceneSwitcher.h"

namespace Orbenix::Preview {

void InitPreviewMode(BleCommunication::CentralZeltoScript& link) {
    Controllers::SceneSwitcher::Instance().SwitchScene(Controllers::SceneSwitcher::kFaceScene);
    link.SetConnected(false);
}

void PreviewModeInstructionsChange() {
    auto& event = BleCommunication::CentralZeltoScript::OnInstructionsChange;
    if (event.HasSubscribers()) event.Raise();
}

}  // namespace Orbenix::Preview
