/*
 * Writes the next listed colour, as four bytes, into the iris colour held by the face state, then
 * raises the instructions change. The connection event turns taps on when it reports no connection
 * and off when it reports one.
 */
#include "preview/EyeColourDemoChanger.h"

#include <cstdint>
#include <memory>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Math.h"

namespace Orbenix::Preview {

using BleCommunication::CentralZeltoScript;
using BleCommunication::FaceState;

namespace {
// The integer part of channel x 255: 0.5 gives 127, 1 gives 255. A channel outside 0..1 is
// taken as its nearest end.
std::uint8_t ToByte(float channel) { return static_cast<std::uint8_t>(engine::Clamp01(channel) * 255.0f); }
}  // namespace

void EyeColourDemoChanger::Awake() {
    connectedChange_ = CentralZeltoScript::OnConnectedChange.Connect([this](bool connected) { isInPreviewMode = !connected; });
}

// With two colours the first tap after this shows index 1, as the index advances before it is
// used.
void EyeColourDemoChanger::OnEnable() { debugCurrentColour = 0; }

void EyeColourDemoChanger::OnClick() {
    if (!isInPreviewMode || eyeColours.empty()) return;
    ++debugCurrentColour;
    if (debugCurrentColour >= static_cast<int>(eyeColours.size())) debugCurrentColour = 0;

    const engine::Color& c = eyeColours[static_cast<std::size_t>(debugCurrentColour)];
    // A colour must exist before it is dereferenced below; one already there is overwritten in
    // place, so other holders of the pointer see the change.
    if (!FaceState::IrisColour()) FaceState::SetIrisColour(std::make_shared<FaceState::Colour>());
    FaceState::Colour& iris = *FaceState::IrisColour();
    iris[0] = ToByte(c.r);
    iris[1] = ToByte(c.g);
    iris[2] = ToByte(c.b);
    iris[3] = ToByte(c.a);
    CentralZeltoScript::PreviewModeInstructionsChange();
}

void EyeColourDemoChanger::OnDestroy() { connectedChange_.Reset(); }

}  // namespace Orbenix::Preview
