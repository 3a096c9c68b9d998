// The window's present through its surface (SDL's dummy driver: the path of a machine without a
// GPU), upright and turned a quarter, at 1080 x 2340: a whole frame, and one changed eye-sized box.
// Reported: time per present, and heap allocations per present once the window is warm.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <cstdlib>
#include <vector>

#include "platform/sdl/SdlWindow.h"
#include "support/CountingAllocator.h"

namespace {

constexpr int kWidth = 1080, kHeight = 2340;

void BM_Present(benchmark::State& state) {
    const int rotation = static_cast<int>(state.range(0));
    const bool whole = state.range(1) != 0;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        platform::sdl::SdlWindow window;
        std::string error;
        if (!window.Open("bench", kWidth, kHeight, error, {false, false, rotation})) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 90);
        const platform::sdl::PresentRect box{300, 800, 240, 240};
        const std::span<const platform::sdl::PresentRect> changed(&box, 1);
        auto present = [&] {
            if (whole) {
                window.Present(pixels.data(), kWidth, kHeight);
            } else {
                window.Present(pixels.data(), kWidth, kHeight, changed);
            }
        };
        present();
        present();
        const std::uint64_t before = benchsupport::allocationCount();
        std::int64_t n = 0;
        for (auto _ : state) {
            present();
            ++n;
        }
        state.counters["allocs/present"] =
            n ? static_cast<double>(benchsupport::allocationCount() - before) / static_cast<double>(n) : 0;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_Present)->ArgsProduct({{0, 90}, {1, 0}})->ArgNames({"rotate", "whole"})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
