// The renderer's yardstick, the one run every change to drawing is judged by: the portrait face
// frame (1080 x 2340) drawn by our renderer, by cairo (the outlines ours filled, traced from a
// whole redraw of each pose: see support/CairoFace.h) and a hot memset of the whole frame, timed
// in turns of sixty frames in one process, so that all three see the same machine (a shared one
// drifts by more than the differences to be read), each turn long enough for its own frame to be
// in the cache as when it draws alone.
//
// frame:0 every frame drawn whole; frame:1 the face as it usually moves (the gaze wandering, a
// blink now and then), ours drawing only its damage and cairo clipped to the same boxes, the
// memset still of the whole frame (the unit a damaged frame is held to).
//
// Columns: ours_ms, cairo_ms, memset_ms per frame; vs_cairo, ours over cairo; memsets, ours over
// the memset; damage%, the frame's share a damaged frame redraws; apart%, pixels where cairo's
// drawing and ours differ visibly at the end (near zero, or cairo drew something else).
// Five rounds by default, with their mean, median, min and max (give --benchmark_repetitions to
// change it).

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "face/FaceRig.h"
#include "render/Frame.h"
#include "render/Renderer.h"
#include "support/CairoFace.h"

namespace {

using benchsupport::CairoFace;
using Orbenix::Face::FaceRig;

constexpr int kWidth = 1080, kHeight = 2340;
constexpr int kPoses = 240, kTurn = 60;  // eight seconds at 30 frames a second, a whole number of turns
static_assert(kPoses % kTurn == 0);

// The face over eight seconds, ending where it began (so turns run on without a jump): the gaze
// wanders slowly, and the eyes blink once, for a third of a second.
void TypicalPose(FaceRig& rig, int frame) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(frame % kPoses) / kPoses;
    const engine::Quat look =
        engine::Inverse(engine::LookRotation({3.0f * std::sin(a), 1.6f * std::sin(2.0f * a), FaceRig::kFocusDistance}));
    rig.r_eye.SetLocalRotation(look);
    rig.l_eye.SetLocalRotation(look);
    const int b = frame % kPoses - 180;
    const float blink = b >= 0 && b <= 10 ? 1.0f - std::abs(static_cast<float>(b) - 5.0f) / 5.0f : 0.0f;
    rig.r_upperLid.SetLocalRotation(engine::Nlerp(FaceRig::kRightUpperLidOpen, FaceRig::kUpperLidClosed, blink));
    rig.l_upperLid.SetLocalRotation(engine::Nlerp(FaceRig::kLeftUpperLidOpen, FaceRig::kUpperLidClosed, blink));
    rig.r_lowerLid.SetLocalRotation(engine::Nlerp(FaceRig::kLowerLidOpen, FaceRig::kLowerLidClosed, blink));
    rig.l_lowerLid.SetLocalRotation(engine::Nlerp(FaceRig::kLowerLidOpen, FaceRig::kLowerLidClosed, blink));
}

// A face and a renderer drawing it into its own frame.
struct Drawn {
    engine::Scene scene;
    FaceRig rig = FaceRig::Build(scene.CreateObject("Face"));
    render::Renderer renderer;
    render::Frame frame{kWidth, kHeight};
    void Draw(int pose) {
        TypicalPose(rig, pose);
        renderer.Render(scene, frame);
    }
};

struct Pose {
    CairoFace cairo;
    std::vector<render::PixelBox> damage;  // of this pose drawn after the one before it
};

// Each pose's outlines from a whole redraw, and the damage our renderer finds going round.
std::vector<Pose> TracePoses() {
    std::vector<Pose> poses(kPoses);
    Drawn whole;
    whole.renderer.SetFullRedraw(true);
    Drawn damaged;
    for (int i = 0; i < kPoses; ++i) damaged.Draw(i);
    for (int i = 0; i < kPoses; ++i) {
        Pose& p = poses[static_cast<std::size_t>(i)];
        whole.renderer.TraceFills(&p.cairo.fills);
        whole.Draw(i);
        p.cairo.background = whole.renderer.background();
        damaged.Draw(i);
        p.damage = damaged.renderer.damage();
    }
    return poses;
}

void BM_Yardstick(benchmark::State& state) {
    const bool damaged = state.range(0) != 0;
    static const std::vector<Pose> poses = TracePoses();
    Drawn ours;
    ours.renderer.SetFullRedraw(!damaged);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    std::vector<std::uint8_t> memsetFrame(static_cast<std::size_t>(kWidth) * kHeight * 4);
    int n = 0;
    auto oursTurn = [&] {
        for (int i = 0; i < kTurn; ++i) ours.Draw(n + i);
        benchmark::DoNotOptimize(ours.frame.bytes());
    };
    auto cairoTurn = [&] {
        for (int i = 0; i < kTurn; ++i) {
            const Pose& p = poses[static_cast<std::size_t>((n + i) % kPoses)];
            p.cairo.Draw(cr, p.damage, damaged);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    };
    auto memsetTurn = [&] {
        for (int i = 0; i < kTurn; ++i) {
            std::memset(memsetFrame.data(), (n + i) & 255, memsetFrame.size());
            benchmark::ClobberMemory();
        }
    };
    // Both frames start out showing the pose before the first, as in the run.
    ours.Draw(kPoses - 1);
    poses.back().cairo.Draw(cr);
    for (int i = 0; i < kPoses / kTurn; ++i, n += kTurn) oursTurn(), cairoTurn(), memsetTurn();
    double ourSeconds = 0, cairoSeconds = 0, memsetSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        oursTurn();
        const auto t1 = std::chrono::steady_clock::now();
        cairoTurn();
        const auto t2 = std::chrono::steady_clock::now();
        memsetTurn();
        const auto t3 = std::chrono::steady_clock::now();
        ourSeconds += std::chrono::duration<double>(t1 - t0).count();
        cairoSeconds += std::chrono::duration<double>(t2 - t1).count();
        memsetSeconds += std::chrono::duration<double>(t3 - t2).count();
        n += kTurn;
    }
    const double frames = static_cast<double>(state.iterations()) * kTurn;
    state.counters["ours_ms"] = 1e3 * ourSeconds / frames;
    state.counters["cairo_ms"] = 1e3 * cairoSeconds / frames;
    state.counters["memset_ms"] = 1e3 * memsetSeconds / frames;
    state.counters["vs_cairo"] = ourSeconds / cairoSeconds;
    state.counters["memsets"] = ourSeconds / memsetSeconds;
    double covered = 0;
    for (const Pose& p : poses) {
        for (const render::PixelBox& b : p.damage) covered += static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
    }
    state.counters["damage%"] = damaged ? 100.0 * covered / (static_cast<double>(kWidth) * kHeight * kPoses) : 100.0;
    const double apart = benchsupport::PercentApart(ours.frame, surface);
    state.counters["apart%"] = apart;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The ratios mean nothing when the two did not draw the same face.
    if (apart > 1.0) state.SkipWithError("cairo's face and ours are apart");
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_Yardstick)
    ->ArgName("frame")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

}  // namespace

int main(int argc, char** argv) {
    // The defaults go first, so that flags given after them win.
    std::vector<char*> args{argv[0]};
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.push_back(repetitions);
    args.push_back(aggregates);
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
