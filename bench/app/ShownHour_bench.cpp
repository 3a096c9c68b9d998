// A shown hour in miniature: a minute of face time at 30 frames a second, each frame drawn as a
// window would show it (rendered where it changed, presented through a stand-in of the window's
// present that counts the bytes it would upload, nothing when nothing changed). For the face
// driven by the demo dongle, the main screen, and preview mode left idle, at 1080 x 2340; each
// also with every frame drawn and presented whole, for comparison.
//
// Reported: "cpu%", the share of a core the minute costs (logic and drawing, on this thread);
// "bytes/frame" uploaded and "upload%" of a whole frame; "presented%" of frames presented at
// all; heap allocations per steady frame.
//
// And the typical damaged frame: over the same minute of the face and of the idle preview, only
// the Renderer::Render calls timed, "ms" (mean) and "median_ms" per frame that had damage,
// "damaged%" of frames that had any, "damage%" of the frame a damaged one covers on average, and
// the heap allocations of Render per frame (the minute's other allocations are the scene's; the
// renderer's kept buffers still grow a few times in the first minute, when a larger shape or more
// damage boxes than before first appear, and not after it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "platform/radio/DemoScenario.h"
#include "ble/CentralZeltoScript.h"
#include "shell/ShellLayout.h"
#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Backends.h"
#include "engine/StandIns.h"
#include "support/fakes/FakePreferences.h"
#include "face/FaceScreenBuilder.h"
#include "platform/files/FileAssets.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/HeadlessSensors.h"
#include "platform/headless/RecordingAudio.h"
#include "engine/DongleProtocol.h"
#include "platform/radio/script/ScriptedRadio.h"
#include "render/Frame.h"
#include "render/Renderer.h"
#include "support/CountingAllocator.h"

namespace {

using Orbenix::BleCommunication::CentralZeltoScript;

constexpr int kWidth = 1080, kHeight = 2340, kFps = 30;

// What SdlWindow::Present uploads for a frame: the changed boxes, or nothing.
struct PresentCounter {
    std::uint64_t bytes = 0, presented = 0, frames = 0;
    void Present(const render::Renderer& renderer) {
        ++frames;
        if (renderer.damage().empty()) return;
        ++presented;
        for (const render::PixelBox& b : renderer.damage()) {
            bytes += static_cast<std::uint64_t>(b.x1 - b.x0) * static_cast<std::uint64_t>(b.y1 - b.y0) * 4;
        }
    }
};

// The frames Render changed: how long each took, and how much of the frame it covered.
struct DamagedFrames {
    std::vector<double> seconds;  // reserved for the run: recording allocates nothing
    double covered = 0;           // summed share of the frame
    std::uint64_t frames = 0;     // damaged or not
    std::uint64_t allocations = 0;  // in Render alone
    bool on = false;
    void Add(double s, std::uint64_t allocated, const render::Renderer& renderer) {
        ++frames;
        allocations += allocated;
        if (renderer.damage().empty()) return;
        seconds.push_back(s);
        double pixels = 0;
        for (const render::PixelBox& b : renderer.damage()) pixels += static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
        covered += pixels / (static_cast<double>(kWidth) * kHeight);
    }
};

class ShowPass final : public engine::FramePass {
public:
    ShowPass(const engine::Scene& scene, render::Renderer& renderer, render::Frame& frame, PresentCounter& window,
             DamagedFrames& damaged)
        : scene_(scene), renderer_(renderer), frame_(frame), window_(window), damaged_(damaged) {}

private:
    void RunPass() override {
        if (damaged_.on) {
            const auto allocated = benchsupport::allocationCount();
            const auto start = std::chrono::steady_clock::now();
            renderer_.Render(scene_, frame_);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            damaged_.Add(seconds, benchsupport::allocationCount() - allocated, renderer_);
        } else {
            renderer_.Render(scene_, frame_);
        }
        window_.Present(renderer_);
    }
    const engine::Scene& scene_;
    render::Renderer& renderer_;
    render::Frame& frame_;
    PresentCounter& window_;
    DamagedFrames& damaged_;
};

enum class Screen { Face, Main, IdlePreview };

// The app's wiring for one screen, minus files and the window.
struct Shown {
    Shown(Screen screen, bool fullRedraw)
        : host("/tmp/zelto-face-bench"),
          assets(ZELTO_ASSETS_DIR),
          radio(platform::radio::ParseScenario(platform::radio::DemoScenarioText()).value.value()),
          frame(kWidth, kHeight) {
        installed.emplace(engine::Backends{.preferences = &preferences,
                                           .host = &host,
                                           .blePlugin = screen == Screen::Face ? static_cast<engine::BlePlugin*>(&radio) : &silent,
                                           .sensors = &sensors,
                                           .audioOut = &audio,
                                           .assets = &assets});
        scene = std::make_unique<engine::Scene>();
        engine::Random::InitState(1);
        engine::Screen::SetSize(kWidth, kHeight);
        renderer.SetFullRedraw(fullRedraw);
        if (screen == Screen::Face) {
            scene->AddMessagePump(radio);
            link = &scene->CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
            auto& holder = scene->CreateObject("FaceScene", "SceneHolder");
            face = std::make_unique<Orbenix::Face::FaceScreen>(Orbenix::Face::FaceScreenBuilder::Build(holder, assets));
            link->TryConnect(radio.scenario().name, radio.scenario().device);
        } else {
            shell::ShellTunables tunables;
            // Left alone, the main screen goes into preview mode; the main screen's run is kept
            // from it, the preview's goes there after a second.
            tunables.demoModeTime = screen == Screen::Main ? 1.0e6f : 1.0f;
            shell = shell::ShellLayout::Build(*scene, assets, tunables);
        }
        pass = std::make_unique<ShowPass>(*scene, renderer, frame, window, damaged);
        scene->AddPass(engine::FrameSlot::Render, *pass);
    }
    ~Shown() {
        scene.reset();
        installed.reset();
    }

    platform::headless::HeadlessHost host;
    platform::headless::HeadlessSensors sensors;
    platform::headless::RecordingAudio audio;
    platform::files::FileAssets assets;
    testsupport::fakes::FakePreferences preferences;
    engine::standins::SilentBlePlugin silent;
    platform::radio::ScriptedRadio radio;
    std::optional<engine::ScopedBackends> installed;
    render::Renderer renderer;
    render::Frame frame;
    PresentCounter window;
    DamagedFrames damaged;
    std::unique_ptr<engine::Scene> scene;
    CentralZeltoScript* link = nullptr;
    std::unique_ptr<Orbenix::Face::FaceScreen> face;
    shell::ShellScreens shell;
    std::unique_ptr<ShowPass> pass;
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ShownMinute(benchmark::State& state) {
    const auto screen = static_cast<Screen>(state.range(0));
    const bool fullRedraw = state.range(1) != 0;
    constexpr float dt = 1.0f / kFps;
    constexpr int kFrames = 60 * kFps;
    double cpu = 0;
    std::uint64_t allocations = 0;
    PresentCounter shown;
    for (auto _ : state) {
        Shown app(screen, fullRedraw);
        if (!app.shell.error.empty()) {
            state.SkipWithError(app.shell.error.c_str());
            return;
        }
        for (int i = 0; i < 3 * kFps; ++i) app.scene->Step(dt);  // started, buffers grown, preview entered
        app.window = {};
        const auto before = benchsupport::allocationCount();
        const double start = ThreadSeconds();
        for (int i = 0; i < kFrames; ++i) app.scene->Step(dt);
        cpu += ThreadSeconds() - start;
        allocations += benchsupport::allocationCount() - before;
        shown = app.window;
    }
    const double runs = static_cast<double>(state.iterations());
    const double frames = static_cast<double>(shown.frames);
    state.counters["cpu%"] = 100.0 * cpu / runs / 60.0;
    state.counters["bytes/frame"] = static_cast<double>(shown.bytes) / frames;
    state.counters["upload%"] = 100.0 * static_cast<double>(shown.bytes) / frames / (4.0 * kWidth * kHeight);
    state.counters["presented%"] = 100.0 * static_cast<double>(shown.presented) / frames;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / runs / kFrames;
}
// screen (0 face with the demo dongle, 1 main screen, 2 idle preview), full redraw (1) or not
BENCHMARK(BM_ShownMinute)
    ->ArgNames({"screen", "full"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One frame of the main screen left alone, as a window shows it (nothing changed, nothing drawn):
// what a frame's logic and the renderer's look for changes cost, per frame.
void BM_IdleMainFrame(benchmark::State& state) {
    constexpr float dt = 1.0f / kFps;
    Shown app(Screen::Main, false);
    if (!app.shell.error.empty()) {
        state.SkipWithError(app.shell.error.c_str());
        return;
    }
    for (int i = 0; i < 3 * kFps; ++i) app.scene->Step(dt);
    app.window = {};
    const auto before = benchsupport::allocationCount();
    for (auto _ : state) app.scene->Step(dt);
    state.counters["allocs/frame"] =
        static_cast<double>(benchsupport::allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["presented%"] = 100.0 * static_cast<double>(app.window.presented) / static_cast<double>(app.window.frames);
}
BENCHMARK(BM_IdleMainFrame)->Unit(benchmark::kMicrosecond);

void BM_DamagedFrame(benchmark::State& state) {
    const auto screen = static_cast<Screen>(state.range(0));
    constexpr float dt = 1.0f / kFps;
    constexpr int kFrames = 60 * kFps;
    DamagedFrames damaged;
    for (auto _ : state) {
        Shown app(screen, false);
        if (!app.shell.error.empty()) {
            state.SkipWithError(app.shell.error.c_str());
            return;
        }
        for (int i = 0; i < 3 * kFps; ++i) app.scene->Step(dt);  // started, buffers grown, preview entered
        app.damaged.seconds.reserve(kFrames);
        app.damaged.on = true;
        for (int i = 0; i < kFrames; ++i) app.scene->Step(dt);
        damaged = std::move(app.damaged);
    }
    std::vector<double>& s = damaged.seconds;
    const auto count = static_cast<double>(s.size());
    if (!s.empty()) {
        double sum = 0;
        for (double v : s) sum += v;
        std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.size() / 2), s.end());
        state.counters["ms"] = 1e3 * sum / count;
        state.counters["median_ms"] = 1e3 * s[s.size() / 2];
        state.counters["damage%"] = 100.0 * damaged.covered / count;
    }
    state.counters["damaged%"] = 100.0 * count / static_cast<double>(damaged.frames);
    state.counters["allocs/frame"] = static_cast<double>(damaged.allocations) / static_cast<double>(damaged.frames);
}
// screen: 0 the face with the demo dongle, 2 the idle preview
BENCHMARK(BM_DamagedFrame)->ArgName("screen")->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
