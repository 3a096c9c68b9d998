#pragma once
// What a MeshRenderer's shape name means: a solid primitive and its size in the node's units
// (multiplied by the node's scale). The face defaults mirror the face rig's geometry; an app can
// add or replace shapes.
//
//   Sphere      a ball of `radius` around the node.
//   SurfaceCap  a patch of a sphere of `sphereRadius` on whose surface the node sits: the sphere's
//               centre lies at -sphereRadius along `axis` (turned by the node) from the node, and
//               the patch covers what lies within `radius` of that axis seen straight on. Irises
//               and pupils are these, so they stay on the eyeball as it turns.
//   HalfShell   half of a hollow sphere of `radius` around the node: the directions d with
//               Dot(d, axis) > 0, axis turned by the node. Lids are these: the near wall in front
//               of the eyeball, fitted to its outline (see Renderer).
//   Disc        a flat round patch of `radius` facing the viewer (glints, markers).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace render {

enum class ShapeKind { Sphere, SurfaceCap, HalfShell, Disc };

struct ShapeDesc {
    ShapeKind kind = ShapeKind::Disc;
    float radius = 0;
    float sphereRadius = 0;    // SurfaceCap only
    engine::Vec3 axis{0, 0, -1};
};

class ShapeTable {
public:
    static ShapeTable FaceDefaults();  // eyeball, iris, pupil, upperLid, lowerLid, highlight

    void Set(std::string name, ShapeDesc shape);
    const ShapeDesc* Find(std::string_view name) const;  // nullptr for an unknown name

private:
    std::vector<std::pair<std::string, ShapeDesc>> shapes_;
};

}  // namespace render
