#pragma once
// What the renderer draws. Components only describe; render/ reads them.

#include <string>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Material.h"

namespace engine {

// A flat 2D sprite tinted by a colour with alpha (effects over the eyes, UI images).
class SpriteRenderer : public Component {
public:
    std::string sprite;                  // name of the shape or image to draw
    Color color;                         // tint with alpha
    int sortingOrder = 0;                // higher draws later (on top)
    bool drawn() const override { return true; }
};

// A part of the rig drawn with a material (eyeball, iris, pupil, lids). The shape names what to
// draw; the node's transform places it.
class MeshRenderer : public Component {
public:
    std::string shape;
    MaterialRef material;
    int sortingOrder = 0;
    bool drawn() const override { return true; }
};

}  // namespace engine
