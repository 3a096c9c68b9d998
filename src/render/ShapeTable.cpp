#include "render/ShapeTable.h"

namespace render {

ShapeTable ShapeTable::FaceDefaults() {
    // The face rig's sizes (eye 0.02, lids 0.0215 just outside it, iris 0.011, pupil 0.005,
    // glint 0.003) and lid normals; a render test holds these to the rig's own constants.
    ShapeTable t;
    const engine::Vec3 front{0, 0, -1};
    t.Set("eyeball", {ShapeKind::Sphere, 0.02f, 0, front});
    t.Set("iris", {ShapeKind::SurfaceCap, 0.011f, 0.02f, front});
    t.Set("pupil", {ShapeKind::SurfaceCap, 0.005f, 0.02f, front});
    t.Set("upperLid", {ShapeKind::HalfShell, 0.0215f, 0, {0, 0.93969262f, 0.34202014f}});
    t.Set("lowerLid", {ShapeKind::HalfShell, 0.0215f, 0, {0, -0.70710678f, 0.70710678f}});
    t.Set("highlight", {ShapeKind::Disc, 0.003f, 0, front});
    return t;
}

void ShapeTable::Set(std::string name, ShapeDesc shape) {
    for (auto& [n, s] : shapes_) {
        if (n == name) {
            s = shape;
            return;
        }
    }
    shapes_.emplace_back(std::move(name), shape);
}

const ShapeDesc* ShapeTable::Find(std::string_view name) const {
    for (const auto& [n, s] : shapes_) {
        if (n == name) return &s;
    }
    return nullptr;
}

}  // namespace render
