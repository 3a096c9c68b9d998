// One whole headless frame of the face screen as the app runs it: the scripted demo dongle's
// packets, every component, the clip sampling, the late pass and the software render of the
// frame (PNG encoding, done only for the frames asked for, is left out). Reported per frame at
// two sizes, with the logic alone for comparison, and heap allocations per steady frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/radio/DemoScenario.h"
#include "ble/CentralZeltoScript.h"
#include "engine/Backends.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Scene.h"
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

class RenderPass final : public engine::FramePass {
public:
    RenderPass(const engine::Scene& scene, render::Renderer& renderer, render::Frame& frame)
        : scene_(scene), renderer_(renderer), frame_(frame) {}
    bool enabled = true;

private:
    void RunPass() override {
        if (enabled) renderer_.Render(scene_, frame_);
    }
    const engine::Scene& scene_;
    render::Renderer& renderer_;
    render::Frame& frame_;
};

// The app's headless wiring, minus files.
struct HeadlessFace {
    HeadlessFace(int width, int height)
        : host("/tmp/zelto-face-bench"),
          assets(ZELTO_ASSETS_DIR),
          radio(platform::radio::ParseScenario(platform::radio::DemoScenarioText()).value.value()),
          frame(width, height) {
        scene = std::make_unique<engine::Scene>();
        engine::Random::InitState(1);
        engine::Screen::SetSize(width, height);
        scene->AddMessagePump(radio);
        link = &scene->CreateObject("PanelCentralZelto").AddComponent<CentralZeltoScript>();
        auto& holder = scene->CreateObject("FaceScene", "SceneHolder");
        face = std::make_unique<Orbenix::Face::FaceScreen>(Orbenix::Face::FaceScreenBuilder::Build(holder, assets));
        // The demo dongle picked at start; the handshake runs in the first frame.
        link->TryConnect(radio.scenario().name, radio.scenario().device);
        pass = std::make_unique<RenderPass>(*scene, renderer, frame);
        scene->AddPass(engine::FrameSlot::Render, *pass);
    }
    ~HeadlessFace() { scene.reset(); }

    platform::headless::HeadlessHost host;
    platform::headless::HeadlessSensors sensors;
    platform::headless::RecordingAudio audio;
    platform::files::FileAssets assets;
    platform::radio::ScriptedRadio radio;
    engine::ScopedBackends backends{
        {.host = &host, .blePlugin = &radio, .sensors = &sensors, .audioOut = &audio, .assets = &assets}};
    render::Renderer renderer;
    render::Frame frame;
    std::unique_ptr<engine::Scene> scene;
    CentralZeltoScript* link = nullptr;
    std::unique_ptr<Orbenix::Face::FaceScreen> face;
    std::unique_ptr<RenderPass> pass;
};

void BM_HeadlessFrame(benchmark::State& state) {
    HeadlessFace app(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    app.pass->enabled = state.range(2) != 0;
    constexpr float dt = 1.0f / 30;
    for (int i = 0; i < 90; ++i) app.scene->Step(dt);  // settle: every Start run, buffers grown

    // The demo keeps changing pose, colour and focus, so the timing covers a varied minute.
    const auto before = benchsupport::allocationCount();
    for (auto _ : state) app.scene->Step(dt);
    const auto allocations = benchsupport::allocationCount() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// width, height, render (1) or logic alone (0)
BENCHMARK(BM_HeadlessFrame)->Args({1280, 720, 1})->Args({640, 360, 1})->Args({1280, 720, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
