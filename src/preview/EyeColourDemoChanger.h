#pragma once
// A tap area of the face screen: in preview mode each tap paints the iris with the next colour
// of the list, wrapping round, and announces it as a packet would. The other colours stay.

#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace Orbenix::Preview {

class EyeColourDemoChanger : public engine::Component {
public:
    std::vector<engine::Color> eyeColours;  // each channel 0..1

    int debugCurrentColour = 0;             // index of the colour shown last
    bool isInPreviewMode = false;

    void OnClick();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Subscription connectedChange_;
};

}  // namespace Orbenix::Preview
