#pragma once
// Carries the store's four eye colours onto the eye materials, repainting only what changed, and
// fades the effect sprites and materials with the iris and eyelid transparency.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Material.h"
#include "engine/Renderers.h"

namespace Orbenix::Face {

class EyeColourChanger : public engine::Component {
public:
    using Bytes = std::array<std::uint8_t, 4>;  // R, G, B, A

    // Layout.
    std::array<engine::MaterialRef, 4> eyeMaterials{};   // iris, eyelid, eyeball, pupil
    std::vector<engine::SpriteRenderer*> effectSprites;  // fade with the iris alpha
    std::vector<engine::MaterialRef> effectMaterials;    // fade with the eyelid alpha

    // Captured once: the effects' own colours, whose alpha alone is rewritten.
    std::vector<engine::Color> effectColors;
    std::vector<float> effectOriginalAlphas;

    // What was last applied; owned here, never shared with the store.
    Bytes currentIrisColours{}, currentEyelidColours{}, currentEyeballColours{}, currentPupilColours{};
    bool isDirty = false;

    void MarkDirty() { isDirty = true; }
    void CheckEyeColours();
    static void CheckSingleColor(const Bytes& dongleInstructionColours, Bytes& currentColours,
                                 engine::Material* material);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override {
        if (isDirty) CheckEyeColours();
    }
    void OnDestroy() override { instructionsChange.Reset(); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool EffectsSet() const { return !effectSprites.empty() && !effectMaterials.empty(); }
    void CaptureEffects();

    bool effectsCaptured_ = false;
    std::size_t capturedSpriteCount_ = 0;
    engine::Subscription instructionsChange;
};

}  // namespace Orbenix::Face
