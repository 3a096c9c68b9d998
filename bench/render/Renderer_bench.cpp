// Cost of one portrait face frame (1080 x 2340) drawn by the software renderer, with and without
// a development overlay of text, and of encoding a frame as PNG; and the same face frame drawn by
// cairo as the yardstick: the very outlines our renderer fills for each pose, traced from a full
// redraw, filled in the same order and colours at the same size (so cairo is spared the lids'
// fitting and the hidden walls: only painting the background and filling is timed).
// Reports heap allocations per steady-state frame, our time over cairo's as "vs_cairo", and the
// share of pixels where cairo's drawing and ours differ visibly as "apart%". The ratios to read
// are Yardstick_bench's, taken in turns in one process.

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
#include "support/CairoFace.h"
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


using benchsupport::CairoFace;
using benchsupport::PercentApart;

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
