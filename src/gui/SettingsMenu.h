#pragma once
// A single hue slider over a preview swatch: the hue follows the slider, the swatch keeps its
// saturation and brightness. Only the swatch changes.

#include "engine/Component.h"

namespace engine::ui {
class Image;
class Slider;
}  // namespace engine::ui

class SettingsMenu : public engine::Component {
public:
    engine::ui::Image* irisColour = nullptr;
    engine::ui::Slider* slider = nullptr;

    float irisHue = 0;
    float irisSat = 0;
    float irisValue = 0;

    void OnIrisSlider();
};
