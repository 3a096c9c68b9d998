#pragma once
// The label of the face screen that says the face is a preview: shown while the link reports no
// connection, hidden when the face screen comes up and while a dongle is connected.

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine::ui {
class Text;
}

namespace Orbenix::Preview {

class PreviewLabel : public engine::Component {
public:
    engine::ui::Text* previewText = nullptr;  // the Text on the same object when empty

    void HandlePreviewText(bool isConnected);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Subscription connectedChange_;
};

}  // namespace Orbenix::Preview
