// Time and heap allocations per error line through the stderr sink and its rate limiter, the
// road a hostile peer's bad packets take: one source held back, and lines that pass.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "engine/Log.h"
#include "support/CountingAllocator.h"

namespace {

void RunLines(benchmark::State& state, bool heldBack) {
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    {
        engine::StderrLogSink sink(engine::StderrLogSink::Options{devNull, 64 * 1024, {}});
        engine::Debug::LogError("warm: packet 1 too short");
        const std::uint64_t before = benchsupport::allocationCount();
        for (auto _ : state) {
            if (heldBack) {
                engine::Debug::LogError("Link: packet 17 of type 0x2A is too short (3 bytes)");
            } else {
                engine::Debug::Log("Link: packet 17 answered");
            }
        }
        state.counters["allocs_per_line"] = benchmark::Counter(
            static_cast<double>(benchsupport::allocationCount() - before), benchmark::Counter::kAvgIterations);
    }
    ::close(devNull);
}

void BM_RepeatedErrorHeldBack(benchmark::State& state) { RunLines(state, true); }
void BM_LineWritten(benchmark::State& state) { RunLines(state, false); }

}  // namespace

BENCHMARK(BM_RepeatedErrorHeldBack);
BENCHMARK(BM_LineWritten);
BENCHMARK_MAIN();
