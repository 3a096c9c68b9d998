// Cost of one portrait face frame (1080 x 2340) drawn by the software renderer, with and without
// a development overlay of text, and of encoding a frame as PNG; and the same face frame drawn by
// cairo as the yardstick: the very outlines our renderer fills for each pose, traced from a full
// redraw, filled in the same order and colours at the same size (so cairo is spared the lids'
// fitting, the hidden walls and glints: only painting the background and filling is timed).
// Reports heap allocations per steady-state frame, our time over cairo's as "vs_cairo", and the
// share of pixels where cairo's drawing and ours differ visibly as "apart%".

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


// The face frame as cairo draws it: the outlines our renderer filled for the same pose, in the
// same order and colours, traced from a full redraw of it (ellipses as the polygons we fill).
// They are traced before timing: cairo's timed frame only paints the background and fills.
struct CairoFace {
    std::vector<render::TracedFill> fills;
    engine::Color background{0, 0, 0, 1};

    void Draw(cairo_t* cr) const {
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
    }
};

// The face posed as frames 0 .. count - 1, as our renderer fills each; frame is left holding
// our drawing of the last.
std::vector<CairoFace> TracePoses(int count, render::Frame& frame) {
    engine::Scene scene;
    auto& face = scene.CreateObject("Face");
    FaceRig rig = FaceRig::Build(face);
    render::Renderer renderer;
    renderer.SetFullRedraw(true);
    std::vector<CairoFace> poses(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Pose(rig, i);
        CairoFace& pose = poses[static_cast<std::size_t>(i)];
        renderer.TraceFills(&pose.fills);
        renderer.Render(scene, frame);
        pose.background = renderer.background();
    }
    return poses;
}

// Seconds per cairo frame of the face posed as frame n, over a few hundred frames, for the ratio.
double CairoSecondsPerFrame(int frames) {
    render::Frame frame(1080, 2340);
    const std::vector<CairoFace> poses = TracePoses(frames, frame);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 2340);
    cairo_t* cr = cairo_create(surface);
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

// The share of pixels (%) where cairo's drawing and ours are more than a few levels apart on
// some channel: near zero when both fill the same outlines.
double PercentApart(const render::Frame& ours, cairo_surface_t* surface) {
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

void BM_CairoFaceFrame(benchmark::State& state) {
    render::Frame ours(1080, 2340);
    const std::vector<CairoFace> poses = TracePoses(120, ours);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 2340);
    cairo_t* cr = cairo_create(surface);
    std::size_t n = 0;
    for (auto _ : state) {
        poses[n++ % poses.size()].Draw(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    poses.back().Draw(cr);
    state.counters["apart%"] = PercentApart(ours, surface);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFaceFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Our whole redraw and cairo's of the same poses, timed in turns of sixty frames so that both
// see the same machine (a shared one drifts by more than the difference between runs), each turn
// long enough for its own frame to be in the cache as when it draws alone: "vs_cairo" here is
// the figure to read for the whole frame.
void BM_WholeFrameInTurnsWithCairo(benchmark::State& state) {
    constexpr int kPoses = 120, kTurn = 60;
    render::Frame traced(1080, 2340);
    const std::vector<CairoFace> poses = TracePoses(kPoses, traced);
    engine::Scene scene;
    auto& face = scene.CreateObject("Face");
    FaceRig rig = FaceRig::Build(face);
    render::Renderer renderer;
    renderer.SetFullRedraw(true);
    render::Frame frame(1080, 2340);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 2340);
    cairo_t* cr = cairo_create(surface);
    int n = 0;
    auto ours = [&] {
        for (int i = 0; i < kTurn; ++i) {
            Pose(rig, (n + i) % kPoses);
            renderer.Render(scene, frame);
        }
        benchmark::DoNotOptimize(frame.bytes());
    };
    auto theirs = [&] {
        for (int i = 0; i < kTurn; ++i) poses[static_cast<std::size_t>((n + i) % kPoses)].Draw(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    };
    for (int i = 0; i < 3; ++i) ours(), theirs();
    double ourSeconds = 0, cairoSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ours();
        const auto t1 = std::chrono::steady_clock::now();
        theirs();
        const auto t2 = std::chrono::steady_clock::now();
        ourSeconds += std::chrono::duration<double>(t1 - t0).count();
        cairoSeconds += std::chrono::duration<double>(t2 - t1).count();
        n += kTurn;
    }
    const double frames = static_cast<double>(state.iterations()) * kTurn;
    state.counters["ours_ms"] = 1e3 * ourSeconds / frames;
    state.counters["cairo_ms"] = 1e3 * cairoSeconds / frames;
    state.counters["vs_cairo"] = ourSeconds / cairoSeconds;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_WholeFrameInTurnsWithCairo)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
