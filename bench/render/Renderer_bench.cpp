// Cost of one portrait face frame (1080 x 2340) drawn by the software renderer, with and without
// a development overlay of text, and of encoding a frame as PNG; and the same face frame drawn by
// cairo (same outlines, same fills, same size) as the yardstick. Reports heap allocations per
// steady-state frame, and our time over cairo's as "vs_cairo".

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Renderers.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "face/FaceRig.h"
#include "render/Frame.h"
#include "render/Png.h"
#include "render/Renderer.h"
#include "render/SphereOutline.h"
#include "support/CountingAllocator.h"

namespace {

using Orbenix::Face::FaceRig;

// The eyes wander and the lids blink, so every frame draws a different pose.
void Pose(FaceRig& rig, int frame) {
    const float t = static_cast<float>(frame) / 30.0f;
    const engine::Quat look =
        engine::Inverse(engine::LookRotation({3 * std::sin(t * 1.3f), 2 * std::cos(t * 0.7f), FaceRig::kFocusDistance}));
    rig.r_eye.SetLocalRotation(look);
    rig.l_eye.SetLocalRotation(look);
    const float blink = 0.5f + 0.5f * std::sin(t * 2.0f);
    rig.r_upperLid.SetLocalRotation(engine::Nlerp(FaceRig::kRightUpperLidOpen, FaceRig::kUpperLidClosed, blink));
    rig.l_upperLid.SetLocalRotation(engine::Nlerp(FaceRig::kLeftUpperLidOpen, FaceRig::kUpperLidClosed, blink));
    rig.r_lowerLid.SetLocalRotation(engine::Nlerp(FaceRig::kLowerLidOpen, FaceRig::kLowerLidClosed, blink));
    rig.l_lowerLid.SetLocalRotation(engine::Nlerp(FaceRig::kLowerLidOpen, FaceRig::kLowerLidClosed, blink));
}

void AddOverlay(engine::Scene& scene, engine::ui::Text*& label) {
    auto& canvas = scene.CreateObject("Overlay");
    canvas.AddComponent<engine::ui::Canvas>();
    canvas.AddComponent<engine::ui::RectTransform>();
    auto& panel = canvas.CreateChild("Panel");
    auto& t = panel.AddComponent<engine::ui::RectTransform>();
    t.Stretch({20, 1400}, {20, 40});
    panel.AddComponent<engine::ui::Image>().color = {0, 0, 0, 0.5f};
    auto& text = panel.CreateChild("Stats");
    text.AddComponent<engine::ui::RectTransform>().Stretch({10, 10}, {10, 10});
    label = &text.AddComponent<engine::ui::Text>();
    label->color = {1, 1, 1, 1};
    label->fontSize = 28;
}


// The face frame as cairo draws it: the same parts in the same order (far walls of the lids,
// then the meshes by sorting order), each outline the renderer would fill, through the view the
// renderer chose. Outlines are computed once: only the filling is timed, which favours cairo.
struct CairoFace {
    struct Fill {
        std::vector<engine::Vec2> points;  // empty: a circle
        float cx = 0, cy = 0, r = 0;
        engine::Color color;
    };
    std::vector<Fill> fills;
    engine::Color background{0, 0, 0, 1};

    static void Collect(const engine::GameObject& o, std::vector<const engine::MeshRenderer*>& out) {
        if (!o.activeInHierarchy()) return;
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            if (const auto* m = dynamic_cast<const engine::MeshRenderer*>(&o.component(i)); m && m->enabled()) out.push_back(m);
        }
        for (std::size_t i = 0; i < o.childCount(); ++i) Collect(o.child(i), out);
    }

    void Build(const engine::Scene& scene, const render::Renderer& renderer) {
        fills.clear();
        std::vector<const engine::MeshRenderer*> meshes;
        for (std::size_t i = 0; i < scene.rootCount(); ++i) Collect(scene.root(i), meshes);
        std::stable_sort(meshes.begin(), meshes.end(), [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
        const render::ViewMap& view = renderer.lastView();
        auto add = [&](const engine::MeshRenderer& m, bool farWall) {
            const render::ShapeDesc* shape = const_cast<render::Renderer&>(renderer).shapes().Find(m.shape);
            if (!shape) return;
            const engine::GameObject& o = m.gameObject();
            const engine::Vec3 s = o.lossyScale();
            const float scale = std::max(std::fabs(s.x), std::fabs(s.y));
            Fill f;
            f.color = m.material ? m.material->color() : engine::Color{1, 1, 1, 1};
            const engine::Vec3 axis = o.rotation() * engine::Normalize(shape->axis);
            switch (shape->kind) {
                case render::ShapeKind::Sphere:
                case render::ShapeKind::Disc: {
                    const engine::Vec2 c = view.ToPixel(o.position());
                    f.cx = c.x, f.cy = c.y, f.r = shape->radius * scale * view.pixelsPerUnit;
                    break;
                }
                case render::ShapeKind::SurfaceCap: {
                    const float sphere = shape->sphereRadius * scale, patch = std::min(shape->radius * scale, sphere);
                    const float sinAngle = patch / sphere;
                    if (!render::CapOutline(view, o.position() - axis * sphere, sphere, axis,
                                            std::sqrt(1 - sinAngle * sinAngle), true, f.points))
                        return;
                    break;
                }
                case render::ShapeKind::HalfShell:
                    if (!render::CapOutline(view, o.position(), shape->radius * scale, axis, 0, !farWall, f.points)) return;
                    break;
            }
            fills.push_back(std::move(f));
        };
        for (const auto* m : meshes) {
            const render::ShapeDesc* shape = const_cast<render::Renderer&>(renderer).shapes().Find(m->shape);
            if (shape && shape->kind == render::ShapeKind::HalfShell) add(*m, true);
        }
        for (const auto* m : meshes) add(*m, false);
    }

    void Draw(cairo_t* cr) const {
        cairo_set_source_rgba(cr, background.r, background.g, background.b, 1);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        for (const Fill& f : fills) {
            if (f.points.empty()) {
                cairo_arc(cr, f.cx, f.cy, f.r, 0, 2 * 3.14159265358979);
            } else {
                cairo_move_to(cr, f.points[0].x, f.points[0].y);
                for (std::size_t i = 1; i < f.points.size(); ++i) cairo_line_to(cr, f.points[i].x, f.points[i].y);
                cairo_close_path(cr);
            }
            cairo_set_source_rgba(cr, f.color.r, f.color.g, f.color.b, f.color.a);
            cairo_fill(cr);
        }
    }
};

// Seconds per cairo frame of the face posed as frame n, over a few hundred frames, for the ratio.
double CairoSecondsPerFrame(int frames) {
    engine::Scene scene;
    auto& face = scene.CreateObject("Face");
    FaceRig rig = FaceRig::Build(face);
    render::Renderer renderer;
    render::Frame frame(1080, 2340);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 2340);
    cairo_t* cr = cairo_create(surface);
    std::vector<CairoFace> poses(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        Pose(rig, i);
        renderer.Render(scene, frame);
        poses[static_cast<std::size_t>(i)].Build(scene, renderer);
    }
    for (int i = 0; i < 20; ++i) poses[static_cast<std::size_t>(i)].Draw(cr);
    const auto start = std::chrono::steady_clock::now();
    for (const CairoFace& p : poses) {
        p.Draw(cr);
        cairo_surface_flush(surface);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return seconds / frames;
}

double CairoFrameSeconds() {
    static const double seconds = CairoSecondsPerFrame(400);
    return seconds;
}

void BM_CairoFaceFrame(benchmark::State& state) {
    engine::Scene scene;
    auto& face = scene.CreateObject("Face");
    FaceRig rig = FaceRig::Build(face);
    render::Renderer renderer;
    render::Frame frame(1080, 2340);
    std::vector<CairoFace> poses(120);
    for (int i = 0; i < 120; ++i) {
        Pose(rig, i);
        renderer.Render(scene, frame);
        poses[static_cast<std::size_t>(i)].Build(scene, renderer);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 2340);
    cairo_t* cr = cairo_create(surface);
    std::size_t n = 0;
    for (auto _ : state) {
        poses[n++ % poses.size()].Draw(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFaceFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// range(0): overlay; range(1): 0 a new pose every frame, as the face moves (drawn where it
// changed), 1 the same, drawn whole (full redraw), 2 the same pose again (nothing to draw).
void BM_FaceFrame(benchmark::State& state) {
    const bool overlay = state.range(0) != 0;
    const int mode = static_cast<int>(state.range(1));
    engine::Scene scene;
    auto& face = scene.CreateObject("Face");
    FaceRig rig = FaceRig::Build(face);
    engine::ui::Text* label = nullptr;
    if (overlay) AddOverlay(scene, label);
    render::Renderer renderer;
    renderer.SetFullRedraw(mode == 1);
    render::Frame frame(1080, 2340);
    std::string text;
    int n = 0;
    auto step = [&] {
        Pose(rig, mode == 2 ? 0 : n);
        if (label) {
            // A statistics-like text that changes every frame, as the overlay's does.
            text.assign("Currently connected to Preview mode\nLast received: 05-0A-FF-");
            text.append(std::to_string(mode == 2 ? 0 : n % 1000));
            text.append("\nTouch count: 0\n46: 1, 47: 0, 48: 0, 49: 0,\nFocus:\n Left: 0, 0\nRight: 0, 0");
            label->text = text;
        }
        renderer.Render(scene, frame);
        ++n;
    };
    for (int i = 0; i < 120; ++i) step();  // every glyph and buffer in place

    const auto before = benchsupport::allocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(frame.bytes());
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto allocations = benchsupport::allocationCount() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    // Our seconds per frame over cairo's for the same face (the overlay's text is ours alone).
    const double ours = elapsed / static_cast<double>(state.iterations());
    if (!overlay) state.counters["vs_cairo"] = ours / CairoFrameSeconds();
    std::size_t pixels = 0;
    for (const render::PixelBox& b : renderer.damage()) pixels += static_cast<std::size_t>(b.x1 - b.x0) * static_cast<std::size_t>(b.y1 - b.y0);
    state.counters["damage%"] = 100.0 * static_cast<double>(pixels) / (1080.0 * 2340.0);
}
BENCHMARK(BM_FaceFrame)->ArgNames({"overlay", "mode"})->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_EncodePng(benchmark::State& state) {
    engine::Scene scene;
    auto& face = scene.CreateObject("Face");
    FaceRig rig = FaceRig::Build(face);
    render::Renderer renderer;
    render::Frame frame(1080, 2340);
    renderer.Render(scene, frame);
    std::vector<std::uint8_t> png;
    const auto speed = state.range(0) ? render::PngSpeed::Fast : render::PngSpeed::Small;
    for (auto _ : state) {
        render::EncodePng(frame, png, nullptr, speed);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_EncodePng)->ArgName("fast")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
