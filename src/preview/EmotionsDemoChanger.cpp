/*
 * Copies the emotion table's keys once in Awake, then moves one key along for each accepted tap.
 * Taps are ignored until the connection event reports no connection.
 */
#include "preview/EmotionsDemoChanger.h"

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"

namespace Orbenix::Preview {

using BleCommunication::CentralZeltoScript;
using BleCommunication::FaceState;

void EmotionsDemoChanger::Awake() {
    connectedChange_ = CentralZeltoScript::OnConnectedChange.Connect([this](bool connected) { isInPreviewMode = !connected; });
    emotionKeys.clear();
    for (const auto& [key, weight] : FaceState::EmotionPoses) emotionKeys.push_back(key);
}

// A tap advances before it shows, so with three keys the taps after enabling show indices 1, 2, 0.
void EmotionsDemoChanger::OnEnable() { currentEmotion = 0; }

void EmotionsDemoChanger::OnClick() {
    if (!isInPreviewMode || emotionKeys.empty()) return;
    FaceState::ResetWeights();
    ++currentEmotion;
    if (currentEmotion >= emotionKeys.size()) currentEmotion = 0;
    FaceState::EmotionPoses.SetWeight(emotionKeys[currentEmotion], 1);
    CentralZeltoScript::PreviewModeInstructionsChange();
}

void EmotionsDemoChanger::OnDestroy() { connectedChange_.Reset(); }

}  // namespace Orbenix::Preview
