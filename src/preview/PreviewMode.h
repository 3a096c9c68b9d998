#pragma once
// Preview mode's two entry points into the link: entering shows the face screen with the link
// marked as not connected; a demonstration change is announced exactly as a packet's is.

namespace Orbenix::BleCommunication {
class CentralZeltoScript;
}

namespace Orbenix::Preview {

// The face screen first, then Connected = false: activating the face screen hides the preview
// label, and the connection change reported after it shows the label again.
void InitPreviewMode(BleCommunication::CentralZeltoScript& link);

// Raises OnInstructionsChange, as a packet that changed the face does.
void PreviewModeInstructionsChange();

}  // namespace Orbenix::Preview
