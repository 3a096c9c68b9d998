#include "preview/PreviewLabel.h"

#include "ble/CentralZeltoScript.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"

namespace Orbenix::Preview {

// The label is shown and hidden by its own enabled flag, not its object's: the label may sit on
// this component's object, which must stay active to hear the connection changes.
void PreviewLabel::Awake() {
    if (!previewText) previewText = GetComponent<engine::ui::Text>();
    connectedChange_ = BleCommunication::CentralZeltoScript::OnConnectedChange.Connect(
        [this](bool isConnected) { HandlePreviewText(isConnected); });
}

void PreviewLabel::OnEnable() {
    if (previewText) previewText->SetEnabled(false);
}

void PreviewLabel::HandlePreviewText(bool isConnected) {
    if (previewText) previewText->SetEnabled(!isConnected);
}

void PreviewLabel::OnDestroy() { connectedChange_.Reset(); }

}  // namespace Orbenix::Preview
