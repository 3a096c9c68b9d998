// The frame loop's own cost: 1,000 idle components and 100 routines waiting on a timer,
// stepped at 30 frames per second. Reports time per component per frame and heap allocations
// per steady-state frame.

#include <benchmark/benchmark.h>

#include "engine/Scene.h"
#include "support/CountingAllocator.h"

namespace {

struct Idle : engine::Component {
    void Update() override {}
    void LateUpdate() override {}
};

struct Waiter : engine::Component {
    engine::Routine WaitLong() {
        for (;;) co_await engine::WaitForSeconds{3600.0f};
    }
    engine::Routine EveryFrame() {
        for (;;) co_await engine::NextFrame{};
    }
};

void BM_FrameLoop(benchmark::State& state) {
    const int components = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    engine::Scene scene;
    auto& holder = scene.CreateObject("holder");
    for (int i = 0; i < components; ++i) holder.CreateChild("idle").AddComponent<Idle>();
    auto& waiter = holder.AddComponent<Waiter>();
    for (int i = 0; i < routines; ++i) {
        waiter.StartRoutine(i % 2 == 0 ? waiter.WaitLong() : waiter.EveryFrame());
    }
    for (int i = 0; i < 10; ++i) scene.Step(1.0f / 30);  // settle: every Start has run

    const auto before = benchsupport::allocationCount();
    for (auto _ : state) scene.Step(1.0f / 30);
    const auto allocations = benchsupport::allocationCount() - before;

    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    // Inverted rate: seconds of frame time per component (the waiter included).
    state.counters["time/component"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (components + 1),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop)->Args({1000, 100})->Args({1000, 0})->Args({0, 100});

}  // namespace

BENCHMARK_MAIN();
