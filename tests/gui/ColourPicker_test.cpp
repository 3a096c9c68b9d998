/*
 * Moves the sliders of a colour picker and of a settings menu and checks the swatches they paint.
 * The fixture builds both on one inactive panel, so that a test can first put an iris colour into
 * FaceState and then activate the panel, which is when the picker loads it. After that, a slider's
 * change notification leads to OnSlider or OnIrisSlider, and the test compares the resulting
 * swatch colour. FaceState is static and shared between tests, so each fixture starts by resetting
 * it.
 */
#include "gui/ColourPicker.h"

#include <gtest/gtest.h>

#include <memory>

#include "ble/FaceState.h"
#include "engine/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "gui/SettingsMenu.h"

namespace {

using engine::Color;
using engine::GameObject;
using Orbenix::BleCommunication::FaceState;

// A colour panel: the picker's label, swatch and three sliders bound to OnSlider, and the
// single hue slider of the settings menu over its own swatch.
class ColourPanel : public ::testing::Test {
protected:
    ColourPanel() {
        FaceState::ResetState();
        // Inactive while the fields are wired, so the picker does not start with null controls or
        // before the test has set the colour.
        panel.SetActive(false);
        auto slider = [&](const char* name) {
            auto& s = panel.CreateChild(name).AddComponent<engine::ui::Slider>();
            return &s;
        };
        picker = &panel.AddComponent<ColourPicker>();
        picker->label = &panel.CreateChild("Label").AddComponent<engine::ui::Text>();
        picker->label->text = "Colour";
        picker->irisColour = &panel.CreateChild("Swatch").AddComponent<engine::ui::Image>();
        picker->hueSlider = slider("Hue");
        picker->satSlider = slider("Saturation");
        picker->brightSlider = slider("Brightness");
        for (auto* s : {picker->hueSlider, picker->satSlider, picker->brightSlider}) {
            // The three sliders share one handler and the reported value is dropped, so OnSlider
            // has to read the sliders itself.
            s->onValueChanged.Subscribe([p = picker](float) { p->OnSlider(); });
        }
        menu = &panel.AddComponent<SettingsMenu>();
        menu->irisColour = &panel.CreateChild("QuickSwatch").AddComponent<engine::ui::Image>();
        menu->slider = slider("QuickHue");
        menu->slider->onValueChanged.Subscribe([m = menu](float) { m->OnIrisSlider(); });
    }

    void SetIris(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        FaceState::SetIrisColour(std::make_shared<FaceState::Colour>(FaceState::Colour{r, g, b, a}));
    }

    // The scene must stay declared before the panel, because members are initialised in
    // declaration order and the panel is created from it.
    engine::Scene scene;
    GameObject& panel = scene.CreateObject("Settings");
    ColourPicker* picker = nullptr;
    SettingsMenu* menu = nullptr;
};

// Colours pass through hue, saturation and value in float, so channels are compared with a
// tolerance.
void ExpectColor(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5);
    EXPECT_NEAR(actual.g, expected.g, 1e-5);
    EXPECT_NEAR(actual.b, expected.b, 1e-5);
    EXPECT_NEAR(actual.a, expected.a, 1e-5);
}

TEST_F(ColourPanel, PickerStartsFromTheDonglesIrisColour) {
    SetIris(255, 0, 0, 17);
    panel.SetActive(true);
    EXPECT_EQ(picker->label->text, "Iris colour");
    EXPECT_FLOAT_EQ(picker->hueSlider->value(), 0);
    EXPECT_FLOAT_EQ(picker->satSlider->value(), 1);
    EXPECT_FLOAT_EQ(picker->brightSlider->value(), 1);
    ExpectColor(picker->irisColour->color, {1, 0, 0, 1});  // the sliders' notifications paint it; alpha is not used

    // Hue runs from 0 to 1 round the colour circle, so 1/3 is 120 degrees: pure green.
    picker->hueSlider->SetValue(1.0f / 3);
    ExpectColor(picker->irisColour->color, {0, 1, 0, 1});
    EXPECT_EQ(*FaceState::IrisColour(), (FaceState::Colour{255, 0, 0, 17})) << "the face keeps the dongle's colour";
}

// With brightness 0 each channel is 0 at any hue, so moving the hue slider must not bring colour
// back.
TEST_F(ColourPanel, BlackStaysBlackWhateverTheHue) {
    SetIris(0, 0, 0, 255);
    panel.SetActive(true);
    EXPECT_FLOAT_EQ(picker->hueSlider->value(), 0);
    EXPECT_FLOAT_EQ(picker->satSlider->value(), 0);
    EXPECT_FLOAT_EQ(picker->brightSlider->value(), 0);
    picker->hueSlider->SetValue(0.6f);
    ExpectColor(picker->irisColour->color, {0, 0, 0, 1});
}

TEST_F(ColourPanel, PickerForAnotherColourLeavesItsControlsAsLaidOut) {
    SetIris(255, 0, 0, 255);
    picker->type = ColourType::Eyeball;
    // Set without notifying, so OnSlider does not run; loading the red iris would overwrite this
    // 0.25 with 0.
    picker->hueSlider->SetValueWithoutNotify(0.25f);
    panel.SetActive(true);
    EXPECT_EQ(picker->label->text, "Colour");
    EXPECT_FLOAT_EQ(picker->hueSlider->value(), 0.25f);
    EXPECT_FLOAT_EQ(picker->satSlider->value(), 0);
}

TEST_F(ColourPanel, SettingsHueSliderKeepsTheSwatchsSaturationAndBrightness) {
    panel.SetActive(true);
    menu->irisColour->color = {0.5f, 0.25f, 0.25f, 1};  // hue 0, saturation 0.5, value 0.5
    // Hue 2/3 is blue. The largest channel is the value, 0.5, and the smallest is 0.5 * (1 - 0.5)
    // = 0.25, which gives {0.25, 0.25, 0.5}.
    menu->slider->SetValue(2.0f / 3);
    ExpectColor(menu->irisColour->color, {0.25f, 0.25f, 0.5f, 1});
    EXPECT_NEAR(menu->irisSat, 0.5f, 1e-6);
    EXPECT_NEAR(menu->irisValue, 0.5f, 1e-6);

    // The swatch is repainted between two moves. Saturation must be read from it again, as the 0.5
    // kept from the first move would tint the grey.
    menu->irisColour->color = {0.4f, 0.4f, 0.4f, 1};
    menu->slider->SetValue(0.1f);
    ExpectColor(menu->irisColour->color, {0.4f, 0.4f, 0.4f, 1});  // a grey stays grey
}

}  // namespace
