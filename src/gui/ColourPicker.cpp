/*
 * Loads the stored iris colour into hue, saturation and brightness sliders when an Iris picker is
 * enabled, then recolours irisColour from all three whenever OnSlider runs.
 */
#include "gui/ColourPicker.h"

#include "ble/FaceState.h"
#include "engine/ColorHsv.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

using Orbenix::BleCommunication::FaceState;

void ColourPicker::OnEnable() {
    if (type != ColourType::Iris) return;
    if (label) label->text = "Iris colour";

    // Before the store's first reset there is no colour to start from; the sliders stay as laid out.
    const auto& iris = FaceState::IrisColour();
    if (!iris) return;
    const auto& c = *iris;
    // Stored channels run from 0 to 255 and the conversion takes 0 to 1: 51 becomes 0.2, and pure
    // red gives saturation 1, brightness 1.
    const engine::Hsv hsv = engine::RGBToHSV(
        {static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f, static_cast<float>(c[2]) / 255.0f, 1});
    if (hueSlider) hueSlider->SetValue(hsv.h);
    if (satSlider) satSlider->SetValue(hsv.s);
    if (brightSlider) brightSlider->SetValue(hsv.v);
}

void ColourPicker::OnSlider() {
    if (!irisColour || !hueSlider || !satSlider || !brightSlider) return;
    irisColour->color = engine::HSVToRGB(hueSlider->value(), satSlider->value(), brightSlider->value());
}
