#pragma once
// A material: one main tint colour, shared by reference by every renderer that draws with it,
// so repainting it repaints all of them.

#include <memory>
#include <string>

#include "engine/Color.h"

namespace engine {

class Material {
public:
    explicit Material(std::string name, Color color = {}) : name_(std::move(name)), color_(color) {}
    const std::string& name() const { return name_; }
    Color color() const { return color_; }          // main tint, alpha included
    void SetColor(Color c) { color_ = c; }

private:
    std::string name_;
    Color color_;
};

using MaterialRef = std::shared_ptr<Material>;

}  // namespace engine
