// The link's entry into preview mode lives with preview mode: it switches screens, and the
// link's own layer knows nothing of screens.

#include "ble/CentralZeltoScript.h"
#include "controllers/SceneSwitcher.h"

namespace Orbenix::BleCommunication {

void CentralZeltoScript::InitPreviewMode() {
    Controllers::SceneSwitcher::Instance().SwitchScene(Controllers::SceneSwitcher::kFaceScene);
    SetConnected(false);
}

}  // namespace Orbenix::BleCommunication
