/*
 * Reads the swatch back as HSV before repainting it, so irisHue holds the hue it had before this
 * change.
 */
#include "gui/SettingsMenu.h"

#include "engine/ColorHsv.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

void SettingsMenu::OnIrisSlider() {
    if (!irisColour || !slider) return;
    const engine::Hsv now = engine::RGBToHSV(irisColour->color);
    irisHue = now.h;
    irisSat = now.s;
    irisValue = now.v;
    irisColour->color = engine::HSVToRGB(slider->value(), irisSat, irisValue);
}
