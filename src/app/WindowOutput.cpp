// The window row's output: a window on the display through SDL2, its sound (or the sounds
// listed, where no sound device opens), its readings, and the dialogs drawn over the screen.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "app/Outputs.h"
#include "app/Run.h"
#include "engine/Backends.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "gui/InAppDialogs.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlHost.h"
#include "platform/sdl/SdlSensors.h"
#include "platform/sdl/SdlSession.h"
#include "platform/sdl/SdlWindow.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class WindowOutput final : public Output {
public:
    bool Open(const OutputRequest& r, std::string& error);

    bool headless() const override { return false; }
    bool keepsWallClock() const override { return true; }
    std::string_view sensorsRow() const override { return "sdl"; }
    engine::Host& host() override { return host_; }
    engine::Sensors& sensors() override { return sensors_; }
    void Fill(engine::Backends& b) override {
        b.host = &host_;
        b.sensors = &sensors_;
        b.audioOut = audio_ ? static_cast<engine::AudioOut*>(audio_.get()) : recorded_.get();
        b.dialogs = &dialogs_;
    }
    void AttachInput(engine::Scene& scene) override;
    void AttachDialogs(engine::Scene& scene) override {
        dialogs_.Attach(scene);
        scene.AddMessagePump(dialogs_);
    }
    const platform::headless::RecordingAudio* recordedAudio() const override { return recorded_.get(); }
    platform::headless::HeadlessSensors* scriptedSensors() override { return nullptr; }
    void Loop(const Options& o, Run& run) override;

private:
    // Declared so that everything made on SDL goes before it.
    platform::sdl::SdlSession session_;
    platform::sdl::SdlWindow window_;
    platform::sdl::SdlHost host_;
    platform::sdl::SdlSensors sensors_;
    std::unique_ptr<platform::sdl::SdlAudio> audio_;
    std::unique_ptr<platform::headless::RecordingAudio> recorded_;
    // Drawn in the app: a native message box would hold the frame loop, the eyes and the link.
    Orbenix::GUI::InAppDialogs dialogs_;
};

bool WindowOutput::Open(const OutputRequest& r, std::string& error) {
    platform::sdl::WindowOptions shown;
    const bool kiosk = r.options.has("--kiosk");
    shown.fullscreen = kiosk || r.options.has("--fullscreen");
    shown.hideCursor = kiosk || r.options.has("--hide-cursor");
    shown.rotation = std::stoi(r.options.value("--rotate").value_or("0"));  // checked when it was given
    if (!window_.Open("Zelto Face", r.width, r.height, error, shown)) return false;
    sensors_.SetWindow(window_.window());
    audio_ = std::make_unique<platform::sdl::SdlAudio>();
    if (!audio_->Open(r.volume)) {
        audio_.reset();
        recorded_ = std::make_unique<platform::headless::RecordingAudio>();
    }
    return true;
}

void WindowOutput::AttachInput(engine::Scene& scene) {
    window_.onFocus = [&scene](bool focused) { scene.SendApplicationFocus(focused); };
    window_.onPause = [&scene](bool paused) { scene.SendApplicationPause(paused); };
    const Clock::time_point start = Clock::now();
    scene.SetRealtimeSource([start] { return SecondsSince(start); });
    scene.AddMessagePump(window_);
}

void WindowOutput::Loop(const Options& o, Run& run) {
    std::vector<platform::sdl::PresentRect> changed;
    std::optional<render::Frame> drawn;  // over the window's pixels
    std::uint32_t drawnAt = 0;           // which of them
    run.pass->deliver = [&](const render::Frame& f) {
        changed.clear();  // the renderer's damage: only that is uploaded, nothing when none
        for (const render::PixelBox& b : run.renderer.damage()) changed.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
        if (drawn && &f == &*drawn) {
            window_.PresentDrawn(f.width(), f.height(), changed);
        } else {
            window_.Present(f.bytes(), f.width(), f.height(), changed);
        }
        if (run.screenshotEvery > 0 && engine::Time::frameCount() % run.screenshotEvery == 0) run.WriteFrame(f);
    };
    // Drawn straight into the window's own pixels where it can, so nothing is copied to show it;
    // the same frame object while those pixels stay, since the renderer redraws a new one whole.
    run.pass->target = [this, &drawn, &drawnAt](const render::Frame& frame) -> render::Frame* {
        const platform::sdl::SurfacePixels p = window_.DrawingPixels(frame.width(), frame.height());
        if (!p.data) {
            drawn.reset();
            return nullptr;
        }
        if (!drawn || drawn->bytes() != p.data || drawn->width() != p.w || drawn->height() != p.h || drawnAt != p.made) {
            drawn = render::Frame::Over(reinterpret_cast<std::uint32_t*>(p.data), p.w, p.h,
                                        p.rshift == 16 ? render::PixelOrder::Bgra : render::PixelOrder::Rgba);
            drawnAt = p.made;
        }
        return &*drawn;
    };
    run.pass->wanted = true;
    const engine::Color bg = run.renderer.background();
    auto byte = [](float c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
    window_.SetBorderColour(byte(bg.r), byte(bg.g), byte(bg.b));
    // The frame follows the window: it is drawn at the window's own pixels, so nothing is scaled
    // and no bars are shown once the next frame is in.
    window_.onFrameSize = [&run](platform::sdl::PixelSize size) { run.SetScreenSize(size.w, size.h); };
    Clock::time_point last = Clock::now();
    while (!window_.closeRequested() && !host_.quitRequested() && !(run.frameLimit && run.frames >= *run.frameLimit)) {
        const int target = o.fps != 30 ? o.fps : (host_.targetFrameRate() > 0 ? host_.targetFrameRate() : 30);
        const Clock::time_point now = Clock::now();
        // A stall (a dragged window, a debugger) counts as one long frame, not a jump.
        const double elapsed = std::min(0.25, std::chrono::duration<double>(now - last).count());
        last = now;
        ++run.frames;
        run.scene->Step(static_cast<float>(run.frames == 1 ? 1.0 / target : elapsed));
        if (run.stderrLog) run.stderrLog->Pump();  // lines held back behind a slow stderr
        run.trace.Write(*run.screens.face);
        host_.Poll();
        const double wait = 1.0 / target - SecondsSince(now);
        if (wait > 0.001) window_.Wait(static_cast<int>(wait * 1000));
    }
    run.pass->target = nullptr;  // the window's pixels go with it
}

}  // namespace

std::unique_ptr<Output> MakeWindowOutput(const OutputRequest& request, std::string& error) {
    std::string why;
    if (!platform::sdl::VideoAvailable(&why)) {
        error = why;  // empty when no display is named: a headless run, and nothing to say
        return nullptr;
    }
    auto out = std::make_unique<WindowOutput>();
    if (!out->Open(request, error)) return nullptr;
    return out;
}

}  // namespace app
