// Cost of one portrait face frame (1080 x 2340) drawn by the software renderer, with and without
// a development overlay of text, and of encoding a frame as PNG. Reports heap allocations per
// steady-state frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "face/FaceRig.h"
#include "render/Frame.h"
#include "render/Png.h"
#include "render/Renderer.h"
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

void BM_FaceFrame(benchmark::State& state) {
    const bool overlay = state.range(0) != 0;
    engine::Scene scene;
    auto& face = scene.CreateObject("Face");
    FaceRig rig = FaceRig::Build(face);
    engine::ui::Text* label = nullptr;
    if (overlay) AddOverlay(scene, label);
    render::Renderer renderer;
    render::Frame frame(1080, 2340);
    std::string text;
    int n = 0;
    auto step = [&] {
        Pose(rig, n);
        if (label) {
            // A statistics-like text that changes every frame, as the overlay's does.
            text.assign("Currently connected to Preview mode\nLast received: 05-0A-FF-");
            text.append(std::to_string(n % 1000));
            text.append("\nTouch count: 0\n46: 1, 47: 0, 48: 0, 49: 0,\nFocus:\n Left: 0, 0\nRight: 0, 0");
            label->text = text;
        }
        renderer.Render(scene, frame);
        ++n;
    };
    for (int i = 0; i < 120; ++i) step();  // every glyph and buffer in place

    const auto before = benchsupport::allocationCount();
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(frame.bytes());
    }
    const auto allocations = benchsupport::allocationCount() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FaceFrame)->ArgName("overlay")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_EncodePng(benchmark::State& state) {
    engine::Scene scene;
    auto& face = scene.CreateObject("Face");
    FaceRig rig = FaceRig::Build(face);
    render::Renderer renderer;
    render::Frame frame(1080, 2340);
    renderer.Render(scene, frame);
    std::vector<std::uint8_t> png;
    for (auto _ : state) {
        render::EncodePng(frame, png);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
