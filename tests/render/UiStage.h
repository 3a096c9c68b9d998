#pragma once
// A canvas on a small frame, with widgets placed by their lower-left corner in pixels (y up,
// as touches count), rendered over a black background.

#include <cstdlib>
#include <string>

#include "RenderStage.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace rendertest {

class UiStage {
public:
    explicit UiStage(int width = 400, int height = 300) : frame(width, height) {
        engine::Screen::SetSize(width, height);
        canvas.AddComponent<engine::ui::Canvas>();
        canvas.AddComponent<engine::ui::RectTransform>();
        renderer.SetBackground({0, 0, 0, 1});
    }

    template <typename T>
    T& Add(engine::GameObject& parent, const char* name, float x, float y, float w, float h) {
        return Place(parent, name, x, y, w, h).AddComponent<T>();
    }
    template <typename T>
    T& Add(const char* name, float x, float y, float w, float h) { return Add<T>(canvas, name, x, y, w, h); }

    const render::Frame& Render(const char* dumpName = nullptr) {
        renderer.Render(scene, frame);
        if (const char* dir = std::getenv("ZELTO_RENDER_DUMP"); dir && dumpName) {
            render::WritePng(frame, std::string(dir) + "/" + dumpName + ".png");
        }
        return frame;
    }

    // A box given like a widget (lower-left corner, y up) in frame rows (y down).
    PixelStats FindIn(render::Rgba8 c, float x, float y, float w, float h, int tolerance = 24) const {
        const int H = frame.height();
        return Find(frame, c, static_cast<int>(x), H - static_cast<int>(y + h), static_cast<int>(x + w), H - static_cast<int>(y),
                    tolerance);
    }
    // Pixels that are not background, anywhere outside the box.
    int InkOutside(float x, float y, float w, float h) const {
        const int H = frame.height();
        int n = 0;
        for (int py = 0; py < frame.height(); ++py)
            for (int px = 0; px < frame.width(); ++px) {
                const auto fx = static_cast<float>(px), fy = static_cast<float>(py), fh = static_cast<float>(H);
                const bool inside = fx >= x && fx < x + w && fy >= fh - (y + h) && fy < fh - y;
                if (!inside && !(frame.At(px, py) == render::Rgba8{0, 0, 0, 255})) ++n;
            }
        return n;
    }

    engine::Scene scene;
    engine::GameObject& canvas = scene.CreateObject("Canvas");
    render::Renderer renderer;
    render::Frame frame;
};

}  // namespace rendertest
