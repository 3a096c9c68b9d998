// The headless row's output: no window; frames go to PNG files when the loop wants them, the
// sounds are listed instead of played, the readings are fixed (an input script sets them) and
// native dialogs are answered from the --answer-dialogs list.

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "app/Outputs.h"
#include "app/Run.h"
#include "engine/Backends.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "platform/dialogs/AnsweredDialogs.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/HeadlessSensors.h"
#include "platform/headless/RecordingAudio.h"

namespace app {
namespace {

std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) { interrupted = true; }

class HeadlessOutput final : public Output {
public:
    explicit HeadlessOutput(const OutputRequest& r)
        : host_(r.dataDir),
          dialogs_(platform::dialogs::AnsweredDialogs::ParseAnswers(r.options.value("--answer-dialogs").value_or(""))),
          realtime_(r.options.has("--realtime")) {
        if (r.height > r.width) sensors_.orientation = engine::ScreenOrientation::Portrait;
    }

    bool headless() const override { return true; }
    bool keepsWallClock() const override { return realtime_; }
    std::string_view sensorsRow() const override { return "headless"; }
    engine::Host& host() override { return host_; }
    engine::Sensors& sensors() override { return sensors_; }
    void Fill(engine::Backends& b) override {
        b.host = &host_;
        b.sensors = &sensors_;
        b.audioOut = &audio_;
        b.dialogs = &dialogs_;
    }
    void AttachInput(engine::Scene&) override {}
    void AttachDialogs(engine::Scene& scene) override { scene.AddMessagePump(dialogs_); }
    const platform::headless::RecordingAudio* recordedAudio() const override { return &audio_; }
    platform::headless::HeadlessSensors* scriptedSensors() override { return &sensors_; }
    void Loop(const Options& o, Run& run) override;

private:
    platform::headless::HeadlessHost host_;
    platform::headless::HeadlessSensors sensors_;
    platform::headless::RecordingAudio audio_;
    platform::dialogs::AnsweredDialogs dialogs_;
    bool realtime_;
};

void HeadlessOutput::Loop(const Options& o, Run& run) {
    // No SA_RESTART: a call blocked in the kernel returns EINTR and the loop sees the stop.
    struct sigaction stop {};
    stop.sa_handler = OnInterrupt;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    const float dt = 1.0f / static_cast<float>(o.fps);
    run.pass->deliver = [&run](const render::Frame& f) { run.WriteFrame(f); };
    const auto wallStart = std::chrono::steady_clock::now();
    while (run.frames < *run.frameLimit && !interrupted) {
        if (realtime_) {
            // Face time never runs ahead of the wall clock: the other end of a socket keeps real time.
            const auto due = wallStart + std::chrono::duration<double>(static_cast<double>(run.frames) * dt);
            std::this_thread::sleep_until(std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
        }
        const std::int64_t n = ++run.frames;
        const bool last = n == *run.frameLimit;
        run.pass->wanted = (run.screenshotEvery > 0 && (n % run.screenshotEvery == 0 || last)) || run.IsStepFrame(n);
        if (run.player) run.player->Apply(engine::Time::timeAsDouble() + dt);
        run.scene->Step(dt);
        if (run.stderrLog) run.stderrLog->Pump();  // lines held back behind a slow stderr
        run.trace.Write(*run.screens.face);
        if (host_.quitRequested() || (run.player && run.player->quitRequested())) break;
    }
}

}  // namespace

std::unique_ptr<Output> MakeHeadlessOutput(const OutputRequest& request, std::string&) {
    return std::make_unique<HeadlessOutput>(request);
}

}  // namespace app
