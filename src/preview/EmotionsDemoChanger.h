#pragma once
// A tap area of the face screen: in preview mode each tap shows the next emotion of the face
// state's table at full weight, wrapping round, and announces it as a packet would.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"

namespace Orbenix::Preview {

class EmotionsDemoChanger : public engine::Component {
public:
    std::uint8_t currentEmotion = 0;      // index into emotionKeys of the emotion shown last
    bool isInPreviewMode = false;         // taps act only while no dongle is connected
    std::vector<std::uint8_t> emotionKeys;

    void OnClick();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Subscription connectedChange_;
};

}  // namespace Orbenix::Preview
