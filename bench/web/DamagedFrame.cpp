// The face's damaged frame, timed the same way natively and in a browser: the built-in demo
// dongle drives the face screen (every pose and emotion, the gaze, blinks, colours) from the same
// seed, stepped exactly 1/30 s a frame, and each round replays the same frames from a new scene.
// A round reports the renderer's time per frame that had damage and, in the browser, separately
// the time to put those boxes on the page's canvas; and a digest of the last frame, which must be
// the same on both sides (the browser draws exactly the pixels the native renderer does).
//
// Natively:  zelto-damaged-frame [--rounds N] [--frames N] [--size WxH] [--seed N] [--warmup N]
//            (--rounds 0: after the warm-up, a round for each line read, until the input ends)
// In a page: the same arguments in Module.arguments; the page calls zelto_bench_round() per round.
// Each round prints one line of JSON; scripts/web-bench.sh puts both sides in one table.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "ble/CentralZeltoScript.h"
#include "engine/Backends.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Input.h"
#include "face/FaceScreenBuilder.h"
#include "platform/files/FileAssets.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/HeadlessSensors.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/radio/DemoScenario.h"
#include "platform/radio/script/ScriptedRadio.h"
#include "render/Frame.h"
#include "render/Renderer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "platform/web/WebCanvas.h"
#define ZELTO_BENCH_ASSETS "/assets"
#else
#define ZELTO_BENCH_ASSETS ZELTO_ASSETS_DIR
#endif

namespace {

struct Options {
    int rounds = 5;
    int frames = 900;  // the demo's first half minute: the poses, looking round and the blinks
    int width = 1080, height = 2340;
    unsigned seed = 1;
    int warmup = 1;
};

struct Figures {
    long long damaged = 0;
    double renderSeconds = 0, uploadSeconds = 0;
    double damagedPixels = 0;
    std::uint64_t digest = 0;
};

double Now() {
#ifdef __EMSCRIPTEN__
    return emscripten_get_now() / 1000;
#else
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

// Renders, times the frames that changed and, in a page, puts their boxes on the canvas.
class TimedRender final : public engine::FramePass {
public:
    TimedRender(const engine::Scene& scene, render::Frame& frame, Figures& figures)
        : scene_(scene), frame_(frame), figures_(figures) {}
    bool counting = false;

private:
    void RunPass() override {
        const double start = Now();
        renderer_.Render(scene_, frame_);
        const double rendered = Now();
        const auto& damage = renderer_.damage();
        if (damage.empty()) return;
#ifdef __EMSCRIPTEN__
        boxes_.clear();
        for (const render::PixelBox& b : damage) boxes_.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
        canvas_.Present(frame_.bytes(), frame_.width(), frame_.height(), boxes_);
#endif
        if (!counting) return;  // the first frame is the whole redraw of a new frame
        ++figures_.damaged;
        figures_.renderSeconds += rendered - start;
#ifdef __EMSCRIPTEN__
        figures_.uploadSeconds += Now() - rendered;
#endif
        for (const render::PixelBox& b : damage) figures_.damagedPixels += static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
    }
    const engine::Scene& scene_;
    render::Frame& frame_;
    Figures& figures_;
    render::Renderer renderer_;
#ifdef __EMSCRIPTEN__
    platform::web::WebCanvas canvas_;
    std::vector<platform::web::CanvasBox> boxes_;
#endif
};

// The app's headless wiring of the face screen with the demo dongle, minus files.
struct DemoFace {
    DemoFace(const Options& o, Figures& figures)
        : host("/tmp/zelto-damaged-frame"),
          assets(ZELTO_BENCH_ASSETS),
          radio(platform::radio::ParseScenario(platform::radio::DemoScenarioText()).value.value()),
          frame(o.width, o.height) {
        scene = std::make_unique<engine::Scene>();
        engine::Random::InitState(o.seed);
        engine::Screen::SetSize(o.width, o.height);
        scene->AddMessagePump(radio);
        auto& link = scene->CreateObject("PanelCentralZelto").AddComponent<Orbenix::BleCommunication::CentralZeltoScript>();
        auto& holder = scene->CreateObject("FaceScene", "SceneHolder");
        face = std::make_unique<Orbenix::Face::FaceScreen>(Orbenix::Face::FaceScreenBuilder::Build(holder, assets));
        link.TryConnect(radio.scenario().name, radio.scenario().device);
        pass = std::make_unique<TimedRender>(*scene, frame, figures);
        scene->AddPass(engine::FrameSlot::Render, *pass);
    }
    ~DemoFace() { scene.reset(); }

    platform::headless::HeadlessHost host;
    platform::headless::HeadlessSensors sensors;
    platform::headless::RecordingAudio audio;
    platform::files::FileAssets assets;
    platform::radio::ScriptedRadio radio;
    engine::ScopedBackends backends{
        {.host = &host, .blePlugin = &radio, .sensors = &sensors, .audioOut = &audio, .assets = &assets}};
    render::Frame frame;
    std::unique_ptr<engine::Scene> scene;
    std::unique_ptr<Orbenix::Face::FaceScreen> face;
    std::unique_ptr<TimedRender> pass;
};

std::uint64_t Digest(const render::Frame& frame) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    const std::uint8_t* p = frame.bytes();
    const std::size_t n = static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height()) * 4;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

Figures Round(const Options& o) {
    Figures f;
    DemoFace app(o, f);
    constexpr float dt = 1.0f / 30;
    app.scene->Step(dt);
    app.pass->counting = true;
    for (int i = 1; i < o.frames; ++i) app.scene->Step(dt);
    f.digest = Digest(app.frame);
    return f;
}

void Print(const Options& o, const Figures& f) {
    const double n = f.damaged > 0 ? static_cast<double>(f.damaged) : 1;
    std::printf(
        "{\"frames\": %d, \"damaged\": %lld, \"render_ms\": %.5f, \"upload_ms\": %.5f, \"damage_pct\": %.3f, "
        "\"digest\": \"%016" PRIx64 "\"}\n",
        o.frames, f.damaged, 1e3 * f.renderSeconds / n, 1e3 * f.uploadSeconds / n,
        100 * f.damagedPixels / (n * o.width * o.height), f.digest);
    std::fflush(stdout);
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view a = argv[i];
        const char* v = argv[i + 1];
        if (a == "--rounds") {
            o.rounds = std::atoi(v);
        } else if (a == "--frames") {
            o.frames = std::atoi(v);
        } else if (a == "--seed") {
            o.seed = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        } else if (a == "--warmup") {
            o.warmup = std::atoi(v);
        } else if (a == "--size") {
            if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2) return false;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && o.rounds >= 0 && o.frames >= 2 && o.width > 0 && o.height > 0 && o.warmup >= 0;
}

Options options;

}  // namespace

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE void zelto_bench_round() { Print(options, Round(options)); }
#endif

int main(int argc, char** argv) {
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--frames N] [--size WxH] [--seed N] [--warmup N]\n", argv[0]);
        return 2;
    }
#ifndef __EMSCRIPTEN__
    for (int i = 0; i < options.warmup; ++i) Round(options);
    for (int i = 0; i < options.rounds; ++i) Print(options, Round(options));
    // Asked for round by round, a process that stays up times its rounds as warm as the page's.
    if (options.rounds == 0) {
        std::printf("ready\n");
        std::fflush(stdout);
        for (int c; (c = std::getchar()) != EOF;) {
            if (c == '\n') Print(options, Round(options));
        }
    }
#endif
    return 0;
}
