#pragma once
// Notices changed emotion weights in the store and asks procAnim to blend toward them. Only a
// real change (more than 0.001 on some emotion) counts, so packets that repeat the same weights
// neither restart the easings nor an emotion animation's countdown.

#include <array>
#include <cstdint>

#include "ble/EmotionPoseMap.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace Orbenix::Face {

class procAnim;

class FaceEmotionChanger : public engine::Component {
public:
    static constexpr std::size_t kCount = BleCommunication::EmotionPoseMap::kCount;

    FaceEmotionChanger();

    Orbenix::Face::procAnim* procAnim = nullptr;  // layout; found on "ScriptObj" when missing
    bool isDirty = false;
    std::array<std::uint8_t, kCount> keys{};       // the store's emotion addresses, in its order
    // Weight last seen per entry of keys; -1 for one not seen since the last enable.
    std::array<float, kCount> copiedState{};

    void MarkDirty() { isDirty = true; }
    void CheckEmotion();
    void CopyState();

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override {
        if (isDirty) CheckEmotion();
    }
    void OnDestroy() override { instructionsChange.Reset(); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Subscription instructionsChange;
};

}  // namespace Orbenix::Face
