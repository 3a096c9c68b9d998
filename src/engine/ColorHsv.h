#pragma once
// Hue, saturation and value (each 0..1) to and from red, green and blue (each 0..1), in the
// usual hexcone model. A hue of 1 is the same colour as 0.

#include "engine/Color.h"

namespace engine {

struct Hsv {
    float h = 0, s = 0, v = 0;
};

Hsv RGBToHSV(const Color& rgb);                // alpha is not used
Color HSVToRGB(float h, float s, float v);     // alpha 1; inputs are clamped to 0..1

}  // namespace engine
