/*
 * Converts colours between RGB and hue, saturation and value, clamping inputs to 0..1; alpha is
 * ignored one way and returned as 1 the other.
 */
#include "engine/ColorHsv.h"

#include <algorithm>
#include <cmath>

#include "engine/Math.h"

namespace engine {

Hsv RGBToHSV(const Color& c) {
    const float r = Clamp01(c.r), g = Clamp01(c.g), b = Clamp01(c.b);
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    Hsv out;
    out.v = max;
    out.s = max > 0 ? delta / max : 0;
    if (delta <= 0) return out;  // a grey has no hue; 0 by convention
    float h;
    if (max == r) {
        h = (g - b) / delta;
    } else if (max == g) {
        h = 2 + (b - r) / delta;
    } else {
        h = 4 + (r - g) / delta;
    }
    h /= 6;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, wrapped to
    // 0.917.
    if (h < 0) h += 1;
    out.h = h;
    return out;
}

Color HSVToRGB(float h, float s, float v) {
    h = Clamp01(h);
    s = Clamp01(s);
    v = Clamp01(v);
    if (s <= 0) return {v, v, v, 1};
    const float sector = h * 6;
    const float whole = std::floor(sector);
    const float f = sector - whole;
    // Across a sector q falls from v to p while t rises from p to v.
    const float p = v * (1 - s);
    const float q = v * (1 - s * f);
    const float t = v * (1 - s * (1 - f));
    // Hue 1 gives whole 6 and f 0; the modulo picks case 0, matching hue 0.
    switch (static_cast<int>(whole) % 6) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

}  // namespace engine
