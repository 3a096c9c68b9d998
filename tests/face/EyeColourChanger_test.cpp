/*
 * Checks how colour bytes in the face store reach the eye materials and the effects laid over
 * them. A test changes the store, raises OnInstructionsChange and steps the scene; the component
 * then repaints the colours whose bytes differ from those it last applied, and scales each
 * effect's captured alpha by the iris or eyelid alpha. ColourScreen wires the store and the
 * component together and keeps the component asleep until Show.
 */
#include "face/EyeColourChanger.h"

#include <gtest/gtest.h>

#include <memory>

#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "engine/Scene.h"
#include "support/Stage.h"

namespace {

using engine::Color;
using engine::Material;
using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;
using Orbenix::Face::EyeColourChanger;

using testsupport::kFrame;
// No store colour used here gives this value, so finding it on a material shows that nothing has
// painted over it.
const Color kLayout{0.1f, 0.2f, 0.3f, 0.4f};

// Divides in double and rounds to float once, at the end. Some checks below compare floats
// exactly, so a different rounding here could fail them.
float Byte(std::uint8_t b) { return static_cast<float>(b / 255.0); }

// Writes into the object the store already holds instead of replacing it. The tests step the scene
// afterwards before they look for the new colour.
void SetIris(FaceState::Colour c) {
    *FaceState::IrisColour() = c;
    CentralZeltoScript::OnInstructionsChange.Raise();
}

// The store, four eye materials in their layout colour, two effect sprites and one effect material.
// The colour component sits on an object of its own so a test can set the store before it wakes.
struct ColourScreen {
    explicit ColourScreen(bool withEffectMaterials = true) {
        for (auto& m : materials) m = std::make_shared<Material>("eye", kLayout);
        sprites[0] = &screen.CreateChild("glow").AddComponent<engine::SpriteRenderer>();
        sprites[1] = &screen.CreateChild("shine").AddComponent<engine::SpriteRenderer>();
        sprites[0]->color = Color{1, 0.5f, 0.25f, 0.8f};
        sprites[1]->color = Color{0.2f, 0.4f, 0.6f, 0.5f};
        effectMaterial = std::make_shared<Material>("lidShadow", Color{0.3f, 0.3f, 0.3f, 0.6f});
        // Must come before AddComponent, or the component could wake while its lists are still
        // empty.
        colourObject.SetActive(false);
        changer = &colourObject.AddComponent<EyeColourChanger>();
        changer->eyeMaterials = materials;
        changer->effectSprites = {sprites[0], sprites[1]};
        if (withEffectMaterials) changer->effectMaterials = {effectMaterial};
    }
    void Show() { colourObject.SetActive(true); }

    engine::Scene scene;
    engine::GameObject& screen = scene.CreateObject("FaceScene");
    FaceState& store = screen.AddComponent<FaceState>();
    engine::GameObject& colourObject = screen.CreateChild("Colours");
    std::array<engine::MaterialRef, 4> materials;
    std::array<engine::SpriteRenderer*, 2> sprites{};
    engine::MaterialRef effectMaterial;
    EyeColourChanger* changer = nullptr;
};

TEST(EyeColourChanger, PaintsTheStoreColoursAndRepaintsOnlyWhatChanged) {
    ColourScreen s;
    s.Show();
    // No frame has run yet, so the first painting has to happen as the object wakes.
    EXPECT_EQ(s.materials[0]->color(), (Color{Byte(250), Byte(150), Byte(5), 1}));
    EXPECT_EQ(s.materials[1]->color(), (Color{Byte(62), Byte(70), Byte(96), 1}));
    EXPECT_EQ(s.materials[2]->color(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(s.materials[3]->color(), (Color{0, 0, 0, 1}));

    for (auto& m : s.materials) m->SetColor(kLayout);  // marks: a repaint would overwrite them
    CentralZeltoScript::OnInstructionsChange.Raise();
    s.scene.Step(kFrame);
    for (auto& m : s.materials) EXPECT_EQ(m->color(), kLayout);

    SetIris({250, 128, 5, 255});
    s.scene.Step(kFrame);
    EXPECT_EQ(s.materials[0]->color(), (Color{Byte(250), Byte(128), Byte(5), 1}));
    // Pins the divisor: 128 / 255 is 0.50196, while 128 / 256 would be 0.5 and fail.
    EXPECT_NEAR(s.materials[0]->color().g, 0.50196f, 1e-5);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(s.materials[i]->color(), kLayout);
}

TEST(EyeColourChanger, ZeroBytesPresentAtTheFirstCheckCountAsApplied) {
    ColourScreen s;
    // Set before Show, so these are the first bytes the component compares. It starts out as if
    // zeros had been applied, finds no difference and leaves the layout colour; one changed byte
    // then repaints all four channels.
    FaceState::SetIrisColour(std::make_shared<FaceState::Colour>(FaceState::Colour{0, 0, 0, 0}));
    s.Show();
    EXPECT_EQ(s.materials[0]->color(), kLayout);
    SetIris({0, 0, 1, 0});
    s.scene.Step(kFrame);
    EXPECT_EQ(s.materials[0]->color(), (Color{0, 0, Byte(1), 0}));
}

TEST(EyeColourChanger, EffectsFadeWithTheIrisAndEyelidAlpha) {
    ColourScreen s;
    s.Show();
    // One captured colour for each effect: two sprites and one material.
    ASSERT_EQ(s.changer->effectColors.size(), 3u);
    EXPECT_EQ(s.sprites[0]->color.a, 0.8f);  // alpha 255 keeps the captured alpha

    SetIris({250, 150, 5, 128});
    s.scene.Step(kFrame);
    // Sprites follow the iris alpha, 0.8 * 128 / 255 or about 0.4, and keep their red, green and
    // blue. The effect material follows the eyelid alpha, so it has not changed yet.
    EXPECT_EQ(s.sprites[0]->color, (Color{1, 0.5f, 0.25f, 0.8f * Byte(128)}));
    EXPECT_EQ(s.sprites[1]->color, (Color{0.2f, 0.4f, 0.6f, 0.5f * Byte(128)}));
    EXPECT_EQ(s.effectMaterial->color(), (Color{0.3f, 0.3f, 0.3f, 0.6f}));

    *FaceState::EyelidColour() = {250, 150, 5, 51};
    CentralZeltoScript::OnInstructionsChange.Raise();
    s.scene.Step(kFrame);
    // 51 / 255 is 0.2, which takes the captured 0.6 down to 0.12.
    EXPECT_EQ(s.effectMaterial->color(), (Color{0.3f, 0.3f, 0.3f, 0.6f * Byte(51)}));
    EXPECT_EQ(s.sprites[0]->color.a, 0.8f * Byte(128));  // still from the captured alpha, not compounded
}

TEST(EyeColourChanger, ReEnablingKeepsColoursButRefreshesTheEffects) {
    ColourScreen s;
    s.Show();
    SetIris({250, 150, 5, 128});
    s.scene.Step(kFrame);
    s.materials[0]->SetColor(kLayout);
    s.sprites[0]->color.a = 0.123f;
    s.changer->SetEnabled(false);
    // Enabling alone must do the work, as no frame follows. The iris bytes equal those last
    // applied, so the mark on the material stays, while the sprite's alpha is written again from
    // its captured value.
    s.changer->SetEnabled(true);
    EXPECT_EQ(s.materials[0]->color(), kLayout);
    EXPECT_EQ(s.sprites[0]->color.a, 0.8f * Byte(128));
}

TEST(EyeColourChanger, EffectsNeedBothSpritesAndMaterials) {
    ColourScreen s(/*withEffectMaterials=*/false);
    s.Show();
    // With no effect materials nothing is captured for the sprites either, so they keep 0.8 even
    // when the iris alpha drops to 0.
    EXPECT_TRUE(s.changer->effectColors.empty());
    SetIris({250, 150, 5, 0});
    s.scene.Step(kFrame);
    EXPECT_EQ(s.sprites[0]->color.a, 0.8f);
    EXPECT_EQ(s.materials[0]->color().a, 0.0f);
}

TEST(EyeColourChanger, AResetStoreIsReadAfresh) {
    ColourScreen s;
    s.Show();
    SetIris({1, 2, 3, 4});
    s.scene.Step(kFrame);
    FaceState::ResetState();  // new arrays with the start colours
    // ResetState replaces the store's objects, so the component has to fetch the iris colour
    // again; one held from before the reset would not bring the start colour back.
    CentralZeltoScript::OnInstructionsChange.Raise();
    s.scene.Step(kFrame);
    EXPECT_EQ(s.materials[0]->color(), (Color{Byte(250), Byte(150), Byte(5), 1}));
}

}  // namespace
