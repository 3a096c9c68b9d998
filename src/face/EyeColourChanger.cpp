/*
 * Paints the store's colour bytes onto materials and scales the effects' alpha to match. The
 * instructions event only sets a flag and the next Update does the work, so several events between
 * two updates cost one repaint. Enabling the component also repaints, after the effects' own
 * colours have been captured.
 */
#include "face/EyeColourChanger.h"

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Scene.h"

namespace Orbenix::Face {

using BleCommunication::CentralZeltoScript;
using BleCommunication::FaceState;

namespace {
// The link's byte over 255 in double, then narrowed: 255 gives exactly 1 and 128 gives 0.50196.
float Channel(std::uint8_t byte) { return static_cast<float>(byte / 255.0); }
}  // namespace

void EyeColourChanger::Awake() {
    currentIrisColours = currentEyelidColours = currentEyeballColours = currentPupilColours = Bytes{};
    instructionsChange = CentralZeltoScript::OnInstructionsChange.Connect([this] { MarkDirty(); });
}

// The captured colours are dropped so that the clone's OnEnable takes them again from its remapped
// sprites. The material references stay as they were copied.
void EyeColourChanger::OnCloned(const engine::CloneMap& map) {
    for (auto& sprite : effectSprites) sprite = map.MapAs(sprite);
    effectsCaptured_ = false;
    effectColors.clear();
    effectOriginalAlphas.clear();
}

void EyeColourChanger::OnEnable() {
    // Capturing has to come before the first fade and happen once: a later capture would read
    // alphas already faded and fade them a second time.
    if (!effectsCaptured_ && EffectsSet()) CaptureEffects();
    if (FaceState::IrisColour()) CheckEyeColours();
}

void EyeColourChanger::CaptureEffects() {
    const std::size_t sprites = effectSprites.size();
    const std::size_t total = sprites + effectMaterials.size();
    capturedSpriteCount_ = sprites;
    effectColors.assign(total, engine::Color{});
    effectOriginalAlphas.assign(total, 1.0f);
    // Sprites come first and materials after them in one index range: with 2 sprites, index 3 is
    // material 1. An empty slot keeps its place with a default colour, so the indices still match
    // when the colours are written back.
    for (std::size_t i = 0; i < total; ++i) {
        engine::Color c;
        if (i < sprites) {
            if (effectSprites[i]) c = effectSprites[i]->color;
        } else if (const auto& m = effectMaterials[i - sprites]) {
            c = m->color();
        }
        effectColors[i] = c;
        effectOriginalAlphas[i] = c.a;
    }
    effectsCaptured_ = true;
}

void EyeColourChanger::CheckSingleColor(const Bytes& dongleInstructionColours, Bytes& currentColours,
                                        engine::Material* material) {
    if (dongleInstructionColours == currentColours) return;
    // Recorded even without a material, because the effects take their fade from the alpha byte
    // kept here.
    currentColours = dongleInstructionColours;
    if (!material) return;
    material->SetColor(engine::Color{Channel(currentColours[0]), Channel(currentColours[1]), Channel(currentColours[2]),
                                     Channel(currentColours[3])});
}

void EyeColourChanger::CheckEyeColours() {
    isDirty = false;
    // Fetched afresh: a reset replaces the store's arrays.
    const auto iris = FaceState::IrisColour();
    const auto eyelid = FaceState::EyelidColour();
    const auto eyeball = FaceState::EyeballColour();
    const auto pupil = FaceState::PupilColour();
    if (iris) CheckSingleColor(*iris, currentIrisColours, eyeMaterials[0].get());
    if (eyelid) CheckSingleColor(*eyelid, currentEyelidColours, eyeMaterials[1].get());
    if (eyeball) CheckSingleColor(*eyeball, currentEyeballColours, eyeMaterials[2].get());
    if (pupil) CheckSingleColor(*pupil, currentPupilColours, eyeMaterials[3].get());

    // Both effect lists must have entries, otherwise neither is faded.
    if (!EffectsSet() || !effectsCaptured_) return;
    const std::size_t sprites = capturedSpriteCount_;
    const std::size_t total = effectColors.size();
    const float irisAlpha = Channel(currentIrisColours[3]);
    const float eyelidAlpha = Channel(currentEyelidColours[3]);
    // Each pass starts from the original alpha, so repeating it changes nothing: 0.5 with an iris
    // byte of 128 gives about 0.251 every time. The size checks cover lists that were shortened
    // after the capture.
    for (std::size_t i = 0; i < total; ++i) {
        if (i < sprites) {
            effectColors[i].a = effectOriginalAlphas[i] * irisAlpha;
            if (i < effectSprites.size() && effectSprites[i]) effectSprites[i]->color = effectColors[i];
        } else {
            effectColors[i].a = effectOriginalAlphas[i] * eyelidAlpha;
            const std::size_t m = i - sprites;
            if (m < effectMaterials.size() && effectMaterials[m]) effectMaterials[m]->SetColor(effectColors[i]);
        }
    }
}

}  // namespace Orbenix::Face
