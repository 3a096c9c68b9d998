// zelto-face in the browser: the same scene, link, face, shell and renderer as the desktop's
// app, with the page's backends (src/platform/web/, the Web Bluetooth radio) and the browser's
// frames (requestAnimationFrame) driving Scene::Step. Each frame only the boxes the renderer
// changed go to the canvas.
//
// The page may ask for a fixed step (?step=SECONDS) and a seed (?seed=N), so that a test can
// compare what the canvas shows with the desktop renderer's frame of the same scene, and for
// a frame limit (?frames=N) after which the scene stands still, and for an input script
// (?input=TEXT, the headless runs' format) that plays taps and keys at fixed face times in place
// of the page's own.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Backends.h"
#include "engine/Build.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/StoreRedirect.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "engine/ui/RectTransform.h"
#include "gui/CentralScript.h"
#include "gui/DongleChooserLayout.h"
#include "gui/InAppDialogs.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "platform/files/FileAssets.h"
#include "platform/headless/HeadlessSensors.h"
#include "platform/headless/InputScript.h"
#include "platform/radio/web/WebBluetoothRadio.h"
#include "platform/radio/web/browser/BrowserBluetoothPage.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/WebCanvas.h"
#include "platform/web/WebHost.h"
#include "platform/web/WebLogFile.h"
#include "platform/web/WebPreferences.h"
#include "platform/web/WebSensors.h"
#include "render/Frame.h"
#include "render/Renderer.h"
#include "shell/ShellLayout.h"

#ifndef ZELTO_FACE_VERSION
#define ZELTO_FACE_VERSION "0.0.0"
#endif

namespace {

// The log goes to the browser's console, one line each, problems held back as on the desktop.
class ConsoleLog {
public:
    ConsoleLog()
        : limiter_({}, [](engine::LogType type, std::string_view line) {
              std::FILE* out = engine::LogLevelOf(type) == engine::LogLevel::Error ? stderr : stdout;
              std::fprintf(out, "%s: %.*s\n", engine::LogTypeName(type), static_cast<int>(line.size()), line.data());
          }) {
        subscription_ = engine::LogMessageReceived().Connect(
            [this](std::string_view message, std::string_view, engine::LogType type) {
                if (engine::LogLevelOf(type) <= engine::LogLevel::Info) limiter_.Write(type, message);
            });
    }
    void Tick() { limiter_.Tick(); }

private:
    engine::LogRateLimiter limiter_;
    engine::Subscription subscription_;
};

class StoreLinks final : public engine::StoreRedirect {
public:
    explicit StoreLinks(engine::Host& host) : host_(host) {}
    void OpenStorePage(std::string_view storeLink) override { host_.OpenURL(storeLink); }

private:
    engine::Host& host_;
};

// Renders when the frame loop wants it and puts the changed boxes on the canvas.
class CanvasOutput final : public engine::FramePass {
public:
    CanvasOutput(const engine::Scene& scene, render::Renderer& renderer, render::Frame& frame, platform::web::WebCanvas& canvas)
        : scene_(scene), renderer_(renderer), frame_(frame), canvas_(canvas) {}

    double renderSeconds = 0;      // spent in Render on frames that changed, for the page's figures
    long long damagedFrames = 0;

private:
    void RunPass() override {
        const double start = zw_now();
        renderer_.Render(scene_, frame_);
        if (!renderer_.damage().empty()) {
            renderSeconds += zw_now() - start;
            ++damagedFrames;
        }
        boxes_.clear();
        for (const render::PixelBox& b : renderer_.damage()) boxes_.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
        if (!boxes_.empty() || first_) canvas_.Present(frame_.bytes(), frame_.width(), frame_.height(), boxes_);
        first_ = false;
    }
    const engine::Scene& scene_;
    render::Renderer& renderer_;
    render::Frame& frame_;
    platform::web::WebCanvas& canvas_;
    std::vector<platform::web::CanvasBox> boxes_;
    bool first_ = true;
};

struct PageOptions {
    std::optional<double> step;       // seconds a frame, fixed
    std::optional<long long> frames;  // the scene stands still after these
    unsigned seed = 0;
    bool development = false;
    std::string input;                // an input script's text
};

std::string QueryText(const char* name) {
    const std::string script = std::string("(new URLSearchParams(location.search)).get('") + name + "') || ''";
    const char* value = emscripten_run_script_string(script.c_str());
    return value ? value : "";
}

long long QueryNumber(const char* name, long long fallback) {
    char buffer[64] = {};
    const std::string script = std::string("(new URLSearchParams(location.search)).get('") + name + "') || ''";
    const char* value = emscripten_run_script_string(script.c_str());
    std::snprintf(buffer, sizeof buffer, "%s", value ? value : "");
    char* end = nullptr;
    const long long n = std::strtoll(buffer, &end, 10);
    return buffer[0] != '\0' && end && *end == '\0' ? n : fallback;
}

double QueryDouble(const char* name, double fallback) {
    const std::string script = std::string("(new URLSearchParams(location.search)).get('") + name + "') || ''";
    const char* value = emscripten_run_script_string(script.c_str());
    if (!value || !*value) return fallback;
    char* end = nullptr;
    const double d = std::strtod(value, &end);
    return end && *end == '\0' && std::isfinite(d) ? d : fallback;
}

PageOptions ReadPageOptions() {
    PageOptions o;
    const double step = QueryDouble("step", 0);
    if (step > 0 && step <= 1) o.step = step;
    const long long frames = QueryNumber("frames", 0);
    if (frames > 0) o.frames = frames;
    o.seed = static_cast<unsigned>(QueryNumber("seed", 0));
    o.development = QueryNumber("development", 0) != 0;
    o.input = QueryText("input");
    return o;
}

struct WebApp {
    ConsoleLog log;
    PageOptions options;
    platform::web::WebHost host;
    platform::web::WebSensors sensors;
    platform::web::WebPreferences preferences;
    platform::web::WebLogFile logFile;
    std::optional<platform::web::WebAudio> audio;
    std::optional<platform::files::FileAssets> assets;
    std::optional<StoreLinks> storeLinks;
    Orbenix::GUI::InAppDialogs dialogs;
    platform::radio::web::BrowserBluetoothPage bluetoothPage;
    platform::radio::web::WebBluetoothRadio radio{bluetoothPage};
    platform::web::WebCanvas canvas;
    std::optional<engine::ScopedBackends> installed;

    render::Renderer renderer;
    std::optional<render::Frame> frame;
    std::optional<engine::Scene> scene;
    shell::ShellScreens screens;
    std::optional<CanvasOutput> output;
    platform::headless::HeadlessSensors scriptSensors;  // what an input script's sensor lines set
    std::optional<platform::headless::InputScriptPlayer> player;

    double last = 0;
    double sinceFrame = 0;
    long long frames = 0;
    std::vector<platform::web::CanvasBox> chooserAreas, shownAreas;

    bool Start();
    void Frame();
    void ChooserAreas();
};

bool WebApp::Start() {
    options = ReadPageOptions();
    if (options.development) engine::Build::SetDevelopment(true);
    char agent[256];
    zw_user_agent(agent, sizeof agent);
    engine::SystemInfo::SetAppVersion(ZELTO_FACE_VERSION);
    engine::SystemInfo::SetOperatingSystem(agent);

    shell::ShellTunables tunables;
    tunables.version = ZELTO_FACE_VERSION;
    audio.emplace(tunables.volume);
    assets.emplace("/assets");
    storeLinks.emplace(host);

    engine::Backends b;
    b.host = &host;
    b.sensors = &sensors;
    b.preferences = &preferences;
    b.fileOutput = &logFile;
    b.audioOut = &*audio;
    b.assets = &*assets;
    b.storeRedirect = &*storeLinks;
    b.dialogs = &dialogs;
    b.blePlugin = &radio;
    installed.emplace(b);

    int width = 0, height = 0;
    platform::web::WebCanvas::Size(width, height);
    frame.emplace(width, height);
    engine::Screen::SetSize(width, height);
    engine::Scene& s = scene.emplace();
    engine::Random::InitState(options.seed);  // after the scene, which starts its own sequence
    // A fixed step keeps every clock of the scene stepped, as the desktop's headless runs do.
    if (!options.step) s.SetRealtimeSource([start = zw_now()] { return zw_now() - start; });
    canvas.onHidden = [&s](bool hidden) { s.SendApplicationPause(hidden); };
    canvas.onFocus = [&s](bool focused) { s.SendApplicationFocus(focused); };
    canvas.onSize = [this](int w, int h) {
        if (frame->width() == w && frame->height() == h) return;
        std::string error;
        if (!frame->Resize(w, h, &error)) {
            engine::Debug::LogWarning("The canvas stays " + std::to_string(engine::Screen::width()) + "x" +
                                      std::to_string(engine::Screen::height()) + ": " + error);
            frame->Resize(engine::Screen::width(), engine::Screen::height());
            return;
        }
        engine::Screen::SetSize(w, h);
        shell::ShellLayout::Relayout(screens, w, h);
    };
    s.AddMessagePump(canvas);  // input first, then the radio
    s.AddMessagePump(radio);
    dialogs.Attach(s);
    s.AddMessagePump(dialogs);

    renderer.SetBackground(shell::ToColor(tunables.backgroundColour));
    renderer.viewSettings().widthFill = tunables.eyeSize;
    screens = shell::ShellLayout::Build(s, *assets, tunables);
    if (!screens.ok) {
        engine::Debug::LogError("The face cannot start: " + screens.error);
        return false;
    }
    s.AddPass(engine::FrameSlot::Render, output.emplace(s, renderer, *frame, canvas));
    if (!options.input.empty()) {
        auto script = platform::headless::ParseInputScript(options.input);
        if (!script) {
            engine::Debug::LogError("?input, line " + std::to_string(script.error.line) + ": " + script.error.message);
            return false;
        }
        canvas.publishTouches = false;  // the script's touches, not the page's
        player.emplace(std::move(*script.value), scriptSensors);
    }
    last = zw_now();
    return true;
}

// The areas of the screen where a tap opens the browser's dongle chooser: the refresh button,
// and the dongle list while it is empty.
void WebApp::ChooserAreas() {
    chooserAreas.clear();
    const int h = engine::Screen::height();
    auto add = [&](const engine::GameObject* o) {
        if (!o || !o->activeInHierarchy()) return;
        const auto* t = o->GetComponent<engine::ui::RectTransform>();
        if (!t) return;
        const engine::ui::Rect r = t->pixelRect();
        if (r.empty()) return;
        chooserAreas.push_back({static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(static_cast<float>(h) - r.yMax())),
                                static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height))});
    };
    const Orbenix::GUI::DongleChooserParts& d = screens.dongles;
    if (d.refreshButton) add(&d.refreshButton->gameObject());
    // The list's viewport, while no dongle is listed in it.
    if (d.scroll && d.scanner && d.scanner->zeltoDevicesCount == 0) add(&d.scroll->gameObject());
    if (chooserAreas.size() != shownAreas.size() ||
        !std::equal(chooserAreas.begin(), chooserAreas.end(), shownAreas.begin(), [](const auto& a, const auto& b) {
            return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
        })) {
        shownAreas = chooserAreas;
        static_assert(sizeof(platform::web::CanvasBox) == 4 * sizeof(int));
        radio.SetChooserAreas(std::span<const int>(reinterpret_cast<const int*>(shownAreas.data()), 4 * shownAreas.size()));
    }
}

void WebApp::Frame() {
    const double now = zw_now();
    double elapsed = now - last;
    if (options.frames && frames >= *options.frames) return;
    if (options.step) {
        elapsed = *options.step;
    } else {
        // The browser's frames come at the display's rate; the app aims at its own (30 by
        // default), and a tab that was hidden counts as one long frame, not a jump.
        const int target = host.targetFrameRate() > 0 ? host.targetFrameRate() : 30;
        if (elapsed < 1.0 / target - 0.004) return;
        elapsed = std::min(0.25, elapsed);
    }
    last = now;
    ++frames;
    if (player) player->Apply(engine::Time::timeAsDouble() + elapsed);
    scene->Step(static_cast<float>(elapsed));
    ChooserAreas();
    log.Tick();
}

WebApp* theApp = nullptr;

}  // namespace

extern "C" {
// How many frames the page has stepped: tests wait on it.
EMSCRIPTEN_KEEPALIVE int zelto_web_frames() { return theApp ? static_cast<int>(theApp->frames) : 0; }
// Milliseconds Render took on average over the frames it changed, and how many those were.
EMSCRIPTEN_KEEPALIVE double zelto_web_render_ms() {
    if (!theApp || !theApp->output || theApp->output->damagedFrames == 0) return 0;
    return 1000 * theApp->output->renderSeconds / static_cast<double>(theApp->output->damagedFrames);
}
EMSCRIPTEN_KEEPALIVE int zelto_web_damaged_frames() {
    return theApp && theApp->output ? static_cast<int>(theApp->output->damagedFrames) : 0;
}
}

int main() {
    static WebApp app;
    theApp = &app;
    if (!app.Start()) return 1;
    emscripten_set_main_loop([] { theApp->Frame(); }, 0, 0);
    return 0;
}
