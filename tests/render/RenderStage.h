#pragma once
// The face rig in a scene, rendered into a frame, with colours far enough apart that each part
// can be told by its pixels.

#include <cstdlib>
#include <string>

#include "engine/Scene.h"
#include "engine/ui/RectTransform.h"
#include "face/FaceRig.h"
#include "render/Frame.h"
#include "render/Png.h"
#include "render/Renderer.h"

namespace rendertest {

inline constexpr render::Rgba8 kBackground{20, 20, 120, 255};
inline constexpr render::Rgba8 kIris{0, 200, 0, 255};
inline constexpr render::Rgba8 kLid{230, 40, 40, 255};
inline constexpr render::Rgba8 kEyeball{255, 255, 255, 255};
inline constexpr render::Rgba8 kPupil{0, 0, 0, 255};
inline constexpr render::Rgba8 kHighlight{250, 250, 60, 255};

// A child of parent for a widget, placed by its lower-left corner in pixels (y up, as touches
// count).
inline engine::GameObject& Place(engine::GameObject& parent, const char* name, float x, float y, float w, float h) {
    auto& o = parent.CreateChild(name);
    auto& t = o.AddComponent<engine::ui::RectTransform>();
    t.anchorMin = t.anchorMax = t.pivot = {0, 0};
    t.anchoredPosition = {x, y};
    t.sizeDelta = {w, h};
    return o;
}

inline engine::Color ToColor(render::Rgba8 c) { return engine::Color::FromBytes(c.r, c.g, c.b, c.a); }

// Every channel within tolerance.
inline bool Near(render::Rgba8 a, render::Rgba8 b, int tolerance = 24) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance;
}

struct PixelStats {
    int count = 0;
    double sumX = 0, sumY = 0;
    double cx() const { return count ? sumX / count : 0; }
    double cy() const { return count ? sumY / count : 0; }
};

// Pixels near colour c within the box [x0, x1) × [y0, y1) (clamped to the frame).
inline PixelStats Find(const render::Frame& f, render::Rgba8 c, int x0 = 0, int y0 = 0, int x1 = 1 << 30,
                       int y1 = 1 << 30, int tolerance = 24) {
    PixelStats s;
    for (int y = std::max(y0, 0); y < std::min(y1, f.height()); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, f.width()); ++x) {
            if (Near(f.At(x, y), c, tolerance)) {
                ++s.count;
                s.sumX += x;
                s.sumY += y;
            }
        }
    }
    return s;
}

class FaceStage {
public:
    explicit FaceStage(int width = 540, int height = 1170) : frame(width, height) {
        rig.irisMaterial->SetColor(ToColor(kIris));
        rig.eyelidMaterial->SetColor(ToColor(kLid));
        rig.eyeballMaterial->SetColor(ToColor(kEyeball));
        rig.pupilMaterial->SetColor(ToColor(kPupil));
        rig.highlightMaterial->SetColor(ToColor(kHighlight));
        renderer.SetBackground(ToColor(kBackground));
    }

    const render::Frame& Render(const char* dumpName = nullptr) {
        renderer.Render(scene, frame);
        // Set ZELTO_RENDER_DUMP to a directory to look at what a test saw.
        if (const char* dir = std::getenv("ZELTO_RENDER_DUMP"); dir && dumpName) {
            render::WritePng(frame, std::string(dir) + "/" + dumpName + ".png");
        }
        return frame;
    }

    // The box around an eye's lids, in pixels of the last frame.
    struct Box {
        int x0, y0, x1, y1;
    };
    Box EyeBox(const engine::GameObject& socket) const {
        const engine::Vec2 c = renderer.ToPixel(socket.position());
        const float r = Orbenix::Face::FaceRig::kLidRadius * renderer.lastView().pixelsPerUnit + 2;
        return {static_cast<int>(c.x - r), static_cast<int>(c.y - r), static_cast<int>(c.x + r) + 1,
                static_cast<int>(c.y + r) + 1};
    }
    PixelStats FindIn(const Box& b, render::Rgba8 c, int tolerance = 24) const {
        return Find(frame, c, b.x0, b.y0, b.x1, b.y1, tolerance);
    }

    void SetLids(engine::Quat upper, engine::Quat lower) {
        for (auto* lid : {&rig.r_upperLid, &rig.l_upperLid}) lid->SetLocalRotation(upper);
        for (auto* lid : {&rig.r_lowerLid, &rig.l_lowerLid}) lid->SetLocalRotation(lower);
    }

    engine::Scene scene;
    engine::GameObject& face = scene.CreateObject("Face");
    Orbenix::Face::FaceRig rig = Orbenix::Face::FaceRig::Build(face);
    render::Renderer renderer;
    render::Frame frame;
};

}  // namespace rendertest
