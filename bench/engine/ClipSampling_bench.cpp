// Clip sampling on a face-sized rig: six nodes, fourteen clips with several keys each, all
// enabled and blended on one layer. Reports time per sampled frame and heap allocations per
// steady-state frame (expected 0: everything is sized when the clips are added).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/ClipPlayer.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "support/CountingAllocator.h"

namespace {

void BM_ClipSampling(benchmark::State& state) {
    engine::Scene scene;
    auto& root = scene.CreateObject("anim_root");
    const char* nodes[] = {"RightEye/Eyeball", "RightEye/UpperLid", "RightEye/LowerLid",
                           "LeftEye/Eyeball",  "LeftEye/UpperLid",  "LeftEye/LowerLid"};
    for (const char* side : {"RightEye", "LeftEye"}) {
        auto& socket = root.CreateChild(side);
        for (const char* part : {"Eyeball", "UpperLid", "LowerLid"}) socket.CreateChild(part);
    }
    auto& player = root.AddComponent<engine::ClipPlayer>();
    for (int c = 0; c < 14; ++c) {
        auto clip = std::make_shared<engine::AnimationClip>();
        clip->name = "clip" + std::to_string(c);
        clip->length = 3;
        for (const char* node : nodes) {
            engine::NodeTrack track;
            track.node = node;
            for (int k = 0; k <= 12; ++k) {
                track.keys.push_back({static_cast<float>(k) * 0.25f, engine::AngleAxis(static_cast<float>((k * 7 + c) % 40), {1, 0.2f, 0})});
            }
            clip->tracks.push_back(std::move(track));
        }
        auto& s = player.AddClip(clip);
        s.enabled = true;
        s.weight = 1.0f / 14;
        s.layer = c % 2;
    }
    for (int i = 0; i < 10; ++i) scene.Step(1.0f / 30);

    const auto before = benchsupport::allocationCount();
    for (auto _ : state) scene.Step(1.0f / 30);
    const auto allocations = benchsupport::allocationCount() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ClipSampling);

}  // namespace

BENCHMARK_MAIN();
