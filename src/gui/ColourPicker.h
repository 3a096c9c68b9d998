#pragma once
// Hue, saturation and brightness sliders that start from the iris colour the dongle set last and
// colour a preview swatch. The swatch is only a preview: nothing is written to the face or kept.

#include "engine/Component.h"
#include "gui/ColourType.h"

namespace engine::ui {
class Image;
class Slider;
class Text;
}  // namespace engine::ui

class ColourPicker : public engine::Component {
public:
    ColourType type = ColourType::Iris;  // only the iris has a picker that does anything
    engine::ui::Text* label = nullptr;
    engine::ui::Image* irisColour = nullptr;
    engine::ui::Slider* hueSlider = nullptr;
    engine::ui::Slider* satSlider = nullptr;
    engine::ui::Slider* brightSlider = nullptr;

    void OnSlider();

protected:
    void OnEnable() override;
};
