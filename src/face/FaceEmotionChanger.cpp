#include "face/FaceEmotionChanger.h"

#include <cmath>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "face/procAnim.h"

namespace Orbenix::Face {

using BleCommunication::CentralZeltoScript;
using BleCommunication::FaceState;

FaceEmotionChanger::FaceEmotionChanger() {
    // procAnim may refresh the copy before this component is first enabled.
    std::size_t i = 0;
    for (const auto& entry : FaceState::EmotionPoses) keys[i++] = entry.first;
}

void FaceEmotionChanger::OnCloned(const engine::CloneMap& map) { procAnim = map.MapAs(procAnim); }

void FaceEmotionChanger::OnEnable() {
    if (!procAnim) {
        if (engine::GameObject* holder = scene().Find("ScriptObj")) procAnim = holder->GetComponent<Orbenix::Face::procAnim>();
    }
    std::size_t i = 0;
    for (const auto& entry : FaceState::EmotionPoses) {
        keys[i] = entry.first;
        copiedState[i] = -1;  // differs from every weight, so the check below always poses
        ++i;
    }
    CheckEmotion();
}

void FaceEmotionChanger::Start() {
    instructionsChange = CentralZeltoScript::OnInstructionsChange.Connect([this] { MarkDirty(); });
}

void FaceEmotionChanger::CheckEmotion() {
    isDirty = false;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (std::fabs(copiedState[i] - FaceState::EmotionPoses.Weight(keys[i])) > 0.001f) {
            // An inactive animator reads the store itself when it is shown again.
            if (procAnim && procAnim->gameObject().activeInHierarchy()) procAnim->SetPose();
            break;
        }
    }
    CopyState();
}

void FaceEmotionChanger::CopyState() {
    for (std::size_t i = 0; i < kCount; ++i) copiedState[i] = FaceState::EmotionPoses.Weight(keys[i]);
}

}  // namespace Orbenix::Face
