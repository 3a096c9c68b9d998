/*
 * Polls the hint's visibility and moves the scroll area's lower edge between two offsets, with
 * isSmaller recording which one applies.
 */
#include "gui/DongleConnectMenuResizer.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Orbenix::GUI {

void DongleConnectMenuResizer::OnEnable() {
    // Takes the state from the transform itself, so an offset left raised before the component was
    // disabled is recognised; the 0.1 tolerates small float differences.
    isSmaller = scrollTransform && scrollTransform->offsetMin().y > defaultOffset + 0.1f;
}

void DongleConnectMenuResizer::Update() {
    const bool hintVisible = connectionStep && connectionStep->activeInHierarchy();
    if (hintVisible && !isSmaller) {
        SetOffset(helpMenuActiveOffset);
        isSmaller = true;
    } else if (!hintVisible && isSmaller) {
        SetOffset(defaultOffset);
        isSmaller = false;
    }
}

void DongleConnectMenuResizer::SetOffset(float y) {
    if (!scrollTransform) return;
    const engine::Vec2 offset = scrollTransform->offsetMin();
    scrollTransform->SetOffsetMin({offset.x, y});
}

}  // namespace Orbenix::GUI
