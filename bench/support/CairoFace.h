#pragma once
// The face frame as cairo draws it, for the renderer's yardsticks: the outlines our renderer
// filled for a pose, in the same order and colours, traced from a whole redraw of it (ellipses as
// the polygons we fill). They are traced before timing: cairo's timed frame only paints the
// background and fills (so cairo is spared the lids' fitting, the hidden walls and glints).

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/Color.h"
#include "render/Frame.h"
#include "render/Painter.h"
#include "render/Rasterizer.h"

namespace benchsupport {

struct CairoFace {
    std::vector<render::TracedFill> fills;
    engine::Color background{0, 0, 0, 1};

    // The whole frame, or with boxes only those (as our renderer redraws its damage).
    void Draw(cairo_t* cr, std::span<const render::PixelBox> boxes = {}, bool clipped = false) const {
        if (clipped) {
            cairo_save(cr);
            for (const render::PixelBox& b : boxes) cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
            cairo_clip(cr);
        }
        cairo_set_source_rgba(cr, background.r, background.g, background.b, 1);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);  // as our rasterizer's
        for (const render::TracedFill& f : fills) {
            const auto& points = f.outline.points;
            const auto& contours = f.outline.contours;
            for (std::size_t k = 0; k < contours.size(); ++k) {
                const std::size_t end = k + 1 < contours.size() ? contours[k + 1] : points.size();
                cairo_move_to(cr, points[contours[k]].x, points[contours[k]].y);
                for (std::size_t i = contours[k] + 1; i < end; ++i) cairo_line_to(cr, points[i].x, points[i].y);
                cairo_close_path(cr);
            }
            cairo_set_source_rgba(cr, f.color.r, f.color.g, f.color.b, f.color.a);
            cairo_fill(cr);
        }
        if (clipped) cairo_restore(cr);
    }
};

// The share of pixels (%) where cairo's drawing and ours are more than a few levels apart on
// some channel: near zero when both fill the same outlines.
inline double PercentApart(const render::Frame& ours, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::size_t apart = 0;
    for (int y = 0; y < ours.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < ours.width(); ++x) {
            const render::Rgba8 p = ours.At(x, y);
            const std::uint32_t q = row[x];  // opaque, so premultiplying changed nothing
            const int d = std::max({std::abs(p.r - static_cast<int>((q >> 16) & 255)), std::abs(p.g - static_cast<int>((q >> 8) & 255)),
                                    std::abs(p.b - static_cast<int>(q & 255))});
            if (d > 8) ++apart;
        }
    }
    return 100.0 * static_cast<double>(apart) / (static_cast<double>(ours.width()) * ours.height());
}

}  // namespace benchsupport
