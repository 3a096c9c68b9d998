#pragma once
// Outlines, in frame pixels, of what the viewer sees of round parts. The view is orthographic
// along +z (into the screen): a scene point (x, y, z) shows at (x, y), scaled and moved by the
// view map; smaller z is nearer.

#include <cstddef>
#include <vector>

#include "engine/Math.h"

namespace render {

struct ViewMap {
    float originX = 0, originY = 0;  // frame pixel of the scene point (0, 0)
    float pixelsPerUnit = 1;
    engine::Vec2 ToPixel(engine::Vec3 p) const { return {originX + p.x * pixelsPerUnit, originY - p.y * pixelsPerUnit}; }
};

// The part of a sphere's surface within the cap { d : Dot(d, axis) >= cosAngle } (d a unit
// direction from the centre; a negative cosAngle makes it more than a hemisphere) that faces the viewer (nearSide) or faces away
// from them (the inside of a hollow sphere's far wall), as the polygon it projects to.
// Replaces out; false (out empty) when none of it shows. The stretches of the outline that run
// along the sphere's silhouette lie silhouetteGrow pixels outside it (so a part drawn over an
// equal sphere can cover that sphere's anti-aliased edge).
// rim, when given, is told which of the points lie on the cap's rim (none when only the
// silhouette bounds it).
struct OutlineRim {
    std::size_t begin = 0, end = 0;  // out[begin, end)
    bool corners = false;            // it runs from the silhouette to the silhouette: its ends are corners
};
bool CapOutline(const ViewMap& view, engine::Vec3 centre, float radius, engine::Vec3 axis, float cosAngle,
                bool nearSide, std::vector<engine::Vec2>& out, float silhouetteGrow = 0, OutlineRim* rim = nullptr);

// A radial map of the disc of radius `from` about a centre onto the disc of radius `to` (no
// larger): the middle, out to half of `to`, stays as it is, the band beyond is squeezed smoothly
// and the edge lands on `to`; distances past `from` keep their excess. A lid's shell, larger than
// its eyeball, is fitted to the eyeball's outline with it, keeping its edge where the rig put it
// over the middle of the eye.
struct DiscSqueeze {
    float from = 1, to = 1;
    float Apply(float r) const;
    float Undo(float r) const;  // the distance Apply takes to r
    // Moves points about centre by Apply.
    void Apply(engine::Vec2 centre, std::vector<engine::Vec2>& points) const;
};

}  // namespace render
