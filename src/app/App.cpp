#include "app/App.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sys/utsname.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/ConnectTour.h"
#include "app/DemoScenario.h"
#include "app/ShellTour.h"
#include "app/Settings.h"
#include "app/Trace.h"
#include "ble/CentralZeltoScript.h"
#include "ble/FaceState.h"
#include "controllers/SceneSwitcher.h"
#include "controllers/layout/ShellLayout.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Build.h"
#include "engine/Dialogs.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/StoreRedirect.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "face/EmotionClips.h"
#include "dev/DiagnosticsBuilder.h"
#include "face/FaceScreenBuilder.h"
#include "gui/DongleChooserLayout.h"
#include "platform/dialogs/AnsweredDialogs.h"
#include "platform/files/FileAssets.h"
#include "platform/files/FileOutputBackend.h"
#include "platform/files/FilePreferences.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/HeadlessSensors.h"
#include "platform/headless/InputScript.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/radio/DongleProfile.h"
#include "platform/radio/Scenario.h"
#include "platform/radio/host/HostRadio.h"
#include "platform/radio/loopback/LoopbackRadio.h"
#include "platform/radio/script/ScriptedRadio.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlDialogs.h"
#include "platform/sdl/SdlHost.h"
#include "platform/sdl/SdlSensors.h"
#include "platform/sdl/SdlWindow.h"
#include "render/Font.h"
#include "render/Frame.h"
#include "render/Png.h"
#include "render/Renderer.h"

#ifndef ZELTO_FACE_VERSION
#define ZELTO_FACE_VERSION "0.0.0"
#endif

namespace app {
namespace {

namespace fs = std::filesystem;
using Orbenix::BleCommunication::CentralZeltoScript;
using Orbenix::BleCommunication::FaceState;

constexpr std::uintmax_t kMaxUserFile = 4u * 1024u * 1024u;  // scripts and settings are small texts
// Without a display and without --frames or --seconds a dongle run plays its scenario once (the
// built-in demo takes a minute of face time, a few seconds of real time) and a run of the app's
// screens plays its input script to the end (the built-in tour), or this long when either is shorter.
constexpr double kHeadlessLeastSeconds = 8;
constexpr int kHeadlessDefaultScreenshotEvery = 15;            // two frames a second at 30 fps

std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) { interrupted = true; }

int Fail(const std::string& message) {
    std::fprintf(stderr, "zelto-face: %s\n", message.c_str());
    return 2;
}

// The asset directory: an installed app's (beside its binary), else the build tree's.
std::optional<fs::path> FindAssets(const AppPaths& paths, std::vector<std::string>& tried) {
    std::vector<fs::path> candidates;
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(fs::path(paths.executable), ec);
    if (!ec && exe.has_parent_path()) candidates.push_back(exe.parent_path().parent_path() / "share/zelto-face/assets");
    if (!paths.buildAssetsDir.empty()) candidates.emplace_back(paths.buildAssetsDir);
    for (const auto& dir : candidates) {
        tried.push_back(dir.string());
        if (fs::is_regular_file(dir / Orbenix::Face::EmotionClips::PathOf(Orbenix::Face::EmotionClips::Labels[0]), ec)) {
            return dir;
        }
    }
    return std::nullopt;
}

// The first asset the face needs that is not there, or nothing.
std::optional<std::string> MissingAsset(const fs::path& root) {
    std::error_code ec;
    for (std::string_view label : Orbenix::Face::EmotionClips::Labels) {
        const std::string path = Orbenix::Face::EmotionClips::PathOf(label);
        if (!fs::is_regular_file(root / path, ec)) return path;
    }
    for (const auto& [id, name] : FaceState::SOUNDS) {
        const std::string path = "Sounds/" + std::string(name) + ".wav";
        if (!fs::is_regular_file(root / path, ec)) return path;
    }
    return std::nullopt;
}

engine::Color ToColor(const Colour& c) { return engine::Color::FromBytes(c[0], c[1], c[2], c[3]); }

// Store pages open like any other link, through the host.
class StoreLinkOpener final : public engine::StoreRedirect {
public:
    void OpenStorePage(std::string_view storeLink) override { engine::Application::OpenURL(storeLink); }
};

// Puts the backends in place for the run and takes them out again, whatever way it ends.
struct Installed {
    ~Installed() {
        engine::Platform::SetHost(nullptr);
        engine::Platform::SetSensors(nullptr);
        engine::Platform::SetAudioOut(nullptr);
        engine::Platform::SetAssets(nullptr);
        engine::Platform::SetPreferences(nullptr);
        engine::Platform::SetBlePlugin(nullptr);
        engine::Platform::SetStoreRedirect(nullptr);
        engine::Platform::SetFileOutput(nullptr);
        engine::Platform::SetDialogs(nullptr);
    }
};

// The system as a desktop describes itself: the kernel's name and release.
std::string OperatingSystem() {
    utsname u{};
    if (::uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release;
}

// Renders in the frame's render slot when the loop wants the frame, and hands it on.
class FrameOutput final : public engine::FramePass {
public:
    FrameOutput(const engine::Scene& scene, render::Renderer& renderer, render::Frame& frame)
        : scene_(scene), renderer_(renderer), frame_(frame) {}
    bool wanted = false;
    std::function<void(const render::Frame&)> deliver;

private:
    void RunPass() override {
        if (!wanted) return;
        renderer_.Render(scene_, frame_);
        if (deliver) deliver(frame_);
    }
    const engine::Scene& scene_;
    render::Renderer& renderer_;
    render::Frame& frame_;
};

bool MakeOutDir(const Options& o, fs::path& dir, std::string& error) {
    std::error_code ec;
    if (o.outDir) {
        dir = *o.outDir;
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir)) {
            error = "cannot make output folder '" + *o.outDir + "': " + (ec ? ec.message() : "not a folder");
            return false;
        }
        return true;
    }
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "zelto-face-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error = "cannot make an output folder in " + base.string();
        return false;
    }
    dir = pattern;
    return true;
}

std::string FrameFileName(std::int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
    return name;
}

}  // namespace

bool ReadUserFile(const std::string& path, std::string_view what, std::string& text, std::string& error) {
    const std::string prefix = "cannot read " + std::string(what) + " '" + path + "': ";
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        error = prefix + "no such file";
        return false;
    }
    if (ec) {
        error = prefix + ec.message();
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = prefix + "not a regular file";
        return false;
    }
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxUserFile) {
        error = prefix + (ec ? ec.message() : "larger than 4 MiB");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = prefix + "it cannot be opened";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = prefix + "read error";
        return false;
    }
    return true;
}

int Main(std::span<const std::string_view> arguments, const AppPaths& paths) {
    engine::StderrLogSink logToStderr;

    // ---- what the user asked for ----------------------------------------------------------
    const std::vector<std::string_view> rest = engine::Build::ApplyCommandLine(arguments);
    const CommandLineParse parsed = ParseCommandLine(rest);
    if (!parsed.options) return Fail(parsed.error);
    const Options& o = *parsed.options;
    if (o.help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("zelto-face %s\n", ZELTO_FACE_VERSION);
        return 0;
    }
    if (o.printSettings) {
        std::fputs(PrintDefaults().c_str(), stdout);
        return 0;
    }

    std::string error, text;
    Settings settings;
    if (o.settingsFile) {
        if (!ReadUserFile(*o.settingsFile, "settings file", text, error)) return Fail(error);
        SettingsParse s = ParseSettings(text);
        if (!s.settings) {
            return Fail(*o.settingsFile + (s.line > 0 ? ":" + std::to_string(s.line) : std::string()) + ": " + s.message);
        }
        settings = *s.settings;
    }

    // A dongle drives the face from the start only when asked for; otherwise the app starts on
    // its main screen, as it does on a phone, and lists the dongles its radio finds.
    const bool dongleRun = o.demo || o.scenarioFile.has_value();
    using Radio = Options::Radio;
    const Radio radioKind = o.radio.value_or(dongleRun ? Radio::Script
                                                       : engine::Build::isDevelopmentHost() ? Radio::Host : Radio::Loopback);
    if (radioKind == Radio::Host) engine::Build::SetDevelopmentHost(true);
    engine::SystemInfo::SetAppVersion(ZELTO_FACE_VERSION);
    engine::SystemInfo::SetOperatingSystem(OperatingSystem());
    std::string scenarioName = "the built-in demo";
    std::optional<platform::radio::Scenario> scenario;
    if (dongleRun) {
        std::string scenarioText(DemoScenarioText());
        if (o.scenarioFile) {
            if (!ReadUserFile(*o.scenarioFile, "scenario file", scenarioText, error)) return Fail(error);
            scenarioName = *o.scenarioFile;
        }
        platform::radio::ScenarioParse parsedScenario = platform::radio::ParseScenario(scenarioText);
        if (!parsedScenario.scenario) {
            return Fail(scenarioName + ":" + std::to_string(parsedScenario.error.line) + ": " + parsedScenario.error.message);
        }
        scenario = std::move(parsedScenario.scenario);
    }

    std::optional<platform::headless::InputScript> inputScript;
    std::string inputScriptText;
    if (o.inputScript) {
        if (!ReadUserFile(*o.inputScript, "input script", inputScriptText, error)) return Fail(error);
        auto script = platform::headless::ParseInputScript(inputScriptText);
        if (!script.script) return Fail(*o.inputScript + ":" + std::to_string(script.line) + ": " + script.message);
        inputScript = std::move(script.script);
    }

    std::vector<std::string> tried;
    const std::optional<fs::path> assetsDir = FindAssets(paths, tried);
    if (!assetsDir) {
        std::string where;
        for (const auto& t : tried) where += (where.empty() ? "" : ", ") + t;
        return Fail("missing asset " + Orbenix::Face::EmotionClips::PathOf(Orbenix::Face::EmotionClips::Labels[0]) +
                    " (looked in " + (where.empty() ? std::string("no folder") : where) + ")");
    }
    if (auto missing = MissingAsset(*assetsDir)) return Fail("missing asset " + *missing + " (in " + assetsDir->string() + ")");

    // An input script drives a run without a window: its taps and readings stand in for a device.
    bool headless = o.headless || inputScript.has_value() || !platform::sdl::VideoAvailable();
    // SDL goes down after everything that uses it (declared first, so it is destroyed last).
    struct SdlSession {
        bool used = false;
        ~SdlSession() {
            if (used) SDL_Quit();
        }
    } sdlSession{!headless};
    std::unique_ptr<platform::sdl::SdlWindow> window;
    if (!headless) {
        window = std::make_unique<platform::sdl::SdlWindow>();
        if (!window->Open("Zelto Face", o.width, o.height, error)) {
            std::fprintf(stderr, "zelto-face: %s; running headless\n", error.c_str());
            window.reset();
            headless = true;
        }
    }

    fs::path outDir;
    const bool wantsFiles = headless || o.screenshotEvery.has_value();
    if (wantsFiles && !MakeOutDir(o, outDir, error)) return Fail(error);
    const int screenshotEvery = o.screenshotEvery.value_or(headless ? kHeadlessDefaultScreenshotEvery : 0);

    Trace trace;
    if (o.traceFile && !trace.Open(*o.traceFile, error)) return Fail(error);

    // ---- the backends ----------------------------------------------------------------------
    // Declared before the scene, so the scene and its components go first when the run ends,
    // while every backend they call is still there.
    Installed installed;
    std::unique_ptr<platform::headless::HeadlessHost> headlessHost;
    std::unique_ptr<platform::sdl::SdlHost> sdlHost;
    std::unique_ptr<platform::headless::HeadlessSensors> headlessSensors;
    std::unique_ptr<platform::sdl::SdlSensors> sdlSensors;
    std::unique_ptr<platform::headless::RecordingAudio> recordedAudio;
    std::unique_ptr<platform::sdl::SdlAudio> sdlAudio;
    engine::Host* host = nullptr;
    if (headless) {
        headlessHost = std::make_unique<platform::headless::HeadlessHost>((outDir / "data").string());
        headlessSensors = std::make_unique<platform::headless::HeadlessSensors>();
        if (o.height > o.width) headlessSensors->orientation = engine::ScreenOrientation::Portrait;
        recordedAudio = std::make_unique<platform::headless::RecordingAudio>();
        host = headlessHost.get();
        engine::Platform::SetSensors(headlessSensors.get());
        engine::Platform::SetAudioOut(recordedAudio.get());
    } else {
        sdlHost = std::make_unique<platform::sdl::SdlHost>();
        sdlSensors = std::make_unique<platform::sdl::SdlSensors>();
        sdlSensors->SetWindow(window->window());
        sdlAudio = std::make_unique<platform::sdl::SdlAudio>();
        host = sdlHost.get();
        engine::Platform::SetSensors(sdlSensors.get());
        if (sdlAudio->Open(settings.volume)) {
            engine::Platform::SetAudioOut(sdlAudio.get());
        } else {
            recordedAudio = std::make_unique<platform::headless::RecordingAudio>();
            engine::Platform::SetAudioOut(recordedAudio.get());
        }
    }
    engine::Platform::SetHost(host);

    std::error_code ec;
    const fs::path dataDir = host->PersistentDataPath();
    fs::create_directories(dataDir, ec);
    platform::files::FilePreferences preferences(dataDir / "preferences.txt");
    engine::Platform::SetPreferences(&preferences);
    platform::files::FileAssets assets(*assetsDir);
    engine::Platform::SetAssets(&assets);
    StoreLinkOpener storeLinks;
    engine::Platform::SetStoreRedirect(&storeLinks);
    platform::files::FileOutputBackend fileOutput;  // the development log file
    engine::Platform::SetFileOutput(&fileOutput);

    std::optional<platform::radio::ScriptedRadio> radio;  // the scripted dongle
    std::optional<platform::radio::loopback::LoopbackRadio> loopback;
    platform::radio::HostRadio hostRadio;
    if (scenario) {
        radio.emplace(std::move(*scenario));
        radio->onFailure = [](const std::string& message) { std::fprintf(stderr, "zelto-face: scenario %s\n", message.c_str()); };
        engine::Platform::SetBlePlugin(&*radio);
    } else if (radioKind == Radio::Loopback) {
        platform::radio::loopback::LoopbackRadio::Options radioOptions;
        radioOptions.bluetoothOn = !o.bluetoothOff;
        loopback.emplace(std::move(radioOptions));
        engine::Platform::SetBlePlugin(&*loopback);
    } else {
        engine::Platform::SetBlePlugin(&hostRadio);
    }

    // Native dialogs: message boxes over the window; headless, the answers given up front.
    std::optional<platform::sdl::SdlDialogs> sdlDialogs;
    std::optional<platform::dialogs::AnsweredDialogs> answeredDialogs;
    if (window) {
        sdlDialogs.emplace(window->window());
        engine::Platform::SetDialogs(&*sdlDialogs);
    } else {
        answeredDialogs.emplace(platform::dialogs::AnsweredDialogs::ParseAnswers(o.dialogAnswers.value_or("")));
        engine::Platform::SetDialogs(&*answeredDialogs);
    }

    render::Renderer renderer;
    render::Frame frame(o.width, o.height);
    engine::Scene scene;
    engine::Random::InitState(o.seed);
    engine::Screen::SetSize(o.width, o.height);
    if (window) {
        window->onFocus = [&scene](bool focused) { scene.SendApplicationFocus(focused); };
        window->onPause = [&scene](bool paused) { scene.SendApplicationPause(paused); };
        scene.AddMessagePump(*window);  // input first, then the radio
        const auto start = SDL_GetPerformanceCounter();
        scene.SetRealtimeSource([start] {
            return static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(SDL_GetPerformanceFrequency());
        });
    }
    if (radio) scene.AddMessagePump(*radio);
    if (loopback) scene.AddMessagePump(*loopback);
    if (sdlDialogs) scene.AddMessagePump(*sdlDialogs);
    if (answeredDialogs) scene.AddMessagePump(*answeredDialogs);

    // ---- the screens ----------------------------------------------------------------------
    Orbenix::Controllers::ShellTunables tunables;
    tunables.requiredClicks = settings.previewRequiredClicks;
    tunables.demoModeTime = settings.previewDemoModeTime;
    tunables.minTimeActive = settings.menuMinTimeActive;
    tunables.bannerSeconds = settings.bannerSeconds;
    tunables.eyeColours.clear();
    for (const Colour& c : settings.previewEyeColours) tunables.eyeColours.push_back(ToColor(c));
    tunables.version = ZELTO_FACE_VERSION;
    tunables.face.audioSourceCount = settings.audioSources;
    tunables.face.xClampMin = settings.focusXMin;
    tunables.face.xClampMax = settings.focusXMax;
    tunables.face.yClampMin = settings.focusYMin;
    tunables.face.yClampMax = settings.focusYMax;
    tunables.face.focusSpeed = settings.focusSpeed;
    // Building starts the app: the screen kept on, 30 frames a second, the main screen shown.
    Orbenix::Controllers::ShellScreens screens = Orbenix::Controllers::ShellLayout::Build(scene, assets, tunables);
    if (!screens.ok) return Fail(screens.error);
    Orbenix::Face::FaceScreen& face = *screens.face;
    CentralZeltoScript& link = *screens.link;
    link.playStoreId = settings.storeLink;
    link.appleId = settings.otherStoreLink;
    face.procAnim.anim_eyeDir_left.Speed = settings.eyeTurnSpeed;
    face.procAnim.anim_eyeDir_right.Speed = settings.eyeTurnSpeed;
    face.eyeTargetSetter.dartRandomInterval = settings.dartInterval;
    if (face.rig.highlightMaterial) face.rig.highlightMaterial->SetColor(ToColor(settings.highlightColour));
    // Log file, log panel and statistics overlay; a release build shows and writes none of them.
    Orbenix::Dev::DiagnosticsLayout diagnostics;
    diagnostics.addUiInput = false;  // the shell's layout has the scene's one
    diagnostics.statsShownAtStart = settings.statsShownAtStart != 0;
    Orbenix::Dev::BuildDiagnostics(link.gameObject(), *screens.faceScene, screens.mainScene, diagnostics);
    // The dongle list, the chooser and the Bluetooth troubleshooting in the main screen's slots;
    // the scanner starts searching as soon as they are up.
    const Orbenix::GUI::DongleChooserParts dongles = Orbenix::GUI::DongleChooserLayout::Build({screens.dongleArea, screens.dongleList, screens.connectButtons,
                                              screens.refreshButtonSlot, screens.bluetoothButtonSlot,
                                              screens.troubleshootingPanel},
                                             &link, screens.mainTour.menu, settings.supportContact);

    if (radio) {
        // The scripted dongle is chosen at start, as if the user had picked it: the handshake
        // shows the face once the dongle's service is found and subscribes the link.
        link.TryConnect(radio->scenario().name, radio->scenario().device);
    } else if (headless && !inputScript) {
        // Headless with nothing to play: the app's own tour, with a frame of every step.
        // Over loopback in real time the tour ends by connecting to the first dongle listed.
        if (loopback && o.realtime) {
            double end = 0;
            inputScriptText = ShellTourScript(screens, tunables.requiredClicks, &end);
            inputScriptText += ConnectTourScript(screens, dongles, end, end);
            char quit[32];
            std::snprintf(quit, sizeof quit, "at %.2f quit\n", end);
            inputScriptText += quit;
        } else {
            inputScriptText = ShellTourScript(screens, tunables.requiredClicks);
        }
        auto tour = platform::headless::ParseInputScript(inputScriptText);
        if (!tour.script) return Fail("the built-in tour, line " + std::to_string(tour.line) + ": " + tour.message);
        inputScript = std::move(tour.script);
        std::ofstream(outDir / "tour.txt", std::ios::trunc) << inputScriptText;  // to replay or change it
    }
    const std::vector<TourStep> steps = ReadSteps(inputScriptText);
    double scriptEnd = 0;
    if (inputScript) {
        for (const auto& e : inputScript->events) scriptEnd = std::max(scriptEnd, e.time + e.duration);
    }
    std::optional<platform::headless::InputScriptPlayer> player;
    if (inputScript) player.emplace(std::move(*inputScript), *headlessSensors);

    // ---- the frame loop -------------------------------------------------------------------
    renderer.SetBackground(ToColor(settings.backgroundColour));
    renderer.SetFullRedraw(o.fullRedraw);
    if (!settings.fontFile.empty()) {
        // The renderer finds the system's font by itself; a chosen one is loaded here.
        render::FontLoadResult font = render::Font::Load(settings.fontFile);
        if (!font.font) return Fail("font.file: " + font.error);
        renderer.SetFont(std::move(font.font));
    }
    FrameOutput output(scene, renderer, frame);
    scene.AddPass(engine::FrameSlot::Render, output);

    std::int64_t written = 0;
    bool writeFailed = false;
    auto writeFrame = [&](const render::Frame& f) {
        if (writeFailed) return;
        const std::int64_t n = engine::Time::frameCount();
        std::string pngError;
        if (!render::WritePng(f, (outDir / FrameFileName(n)).string(), &pngError, render::PngSpeed::Fast)) {
            std::fprintf(stderr, "zelto-face: cannot write frame %lld: %s\n", static_cast<long long>(n), pngError.c_str());
            writeFailed = true;
            return;
        }
        ++written;
    };

    const int fps = o.fps;
    std::optional<std::int64_t> frameLimit;
    if (o.frames) frameLimit = *o.frames;
    if (o.seconds) frameLimit = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(*o.seconds * fps)));
    if (headless && !frameLimit) {
        double once = scriptEnd + 1;
        if (radio) {
            const auto& played = radio->scenario();
            // A scenario that does not repeat gets a moment after its last step to show it.
            once = played.repeatAt ? *played.repeatAt : played.duration() + 2;
        }
        frameLimit = static_cast<std::int64_t>(std::ceil(std::max(kHeadlessLeastSeconds, once) * fps));
    }
    // A step's frame is the first whose time has reached the step's.
    std::vector<std::int64_t> stepFrames;
    for (const auto& step : steps) stepFrames.push_back(std::max<std::int64_t>(1, std::llround(std::ceil(step.time * fps - 1e-6))));
    auto isStepFrame = [&](std::int64_t n) { return std::find(stepFrames.begin(), stepFrames.end(), n) != stepFrames.end(); };

    std::int64_t frames = 0;
    if (headless) {
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
        const float dt = 1.0f / static_cast<float>(fps);
        output.deliver = writeFrame;
        const auto wallStart = std::chrono::steady_clock::now();
        while (frames < *frameLimit && !interrupted) {
            if (o.realtime) {
                // Face time never runs ahead of the wall clock: the other end of a socket keeps real time.
                const auto due = wallStart + std::chrono::duration<double>(static_cast<double>(frames) * dt);
                std::this_thread::sleep_until(std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
            }
            ++frames;
            const bool last = frames == *frameLimit;
            output.wanted = (screenshotEvery > 0 && (frames % screenshotEvery == 0 || last)) || isStepFrame(frames);
            if (player) player->Apply(engine::Time::timeAsDouble() + dt);
            scene.Step(dt);
            trace.Write(face);
            if (headlessHost->quitRequested() || (player && player->quitRequested())) break;
        }
    } else {
        std::vector<platform::sdl::PresentRect> changed;
        output.deliver = [&](const render::Frame& f) {
            changed.clear();  // the renderer's damage: only that is uploaded, nothing when none
            for (const render::PixelBox& b : renderer.damage()) changed.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
            window->Present(f.bytes(), f.width(), f.height(), changed);
            if (screenshotEvery > 0 && engine::Time::frameCount() % screenshotEvery == 0) writeFrame(f);
        };
        output.wanted = true;
        Uint64 last = SDL_GetPerformanceCounter();
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        while (!window->closeRequested() && !sdlHost->quitRequested() && !(frameLimit && frames >= *frameLimit)) {
            const int target = o.fps != 30 ? o.fps : (sdlHost->targetFrameRate() > 0 ? sdlHost->targetFrameRate() : 30);
            const Uint64 now = SDL_GetPerformanceCounter();
            // A stall (a dragged window, a debugger) counts as one long frame, not a jump.
            const double elapsed = std::min(0.25, static_cast<double>(now - last) / frequency);
            last = now;
            ++frames;
            scene.Step(static_cast<float>(frames == 1 ? 1.0 / target : elapsed));
            trace.Write(face);
            sdlHost->Poll();
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
            const double wait = 1.0 / target - spent;
            if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
        }
    }
    scene.SendApplicationQuit();

    // ---- what the run leaves behind -------------------------------------------------------
    if (radio) radio->Finish();
    if (!trace.Close(error)) std::fprintf(stderr, "zelto-face: %s\n", error.c_str());
    if (headless && !steps.empty()) {
        std::ofstream list(outDir / "steps.txt", std::ios::trunc);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (stepFrames[i] > frames) break;  // the run ended before it
            list << steps[i].name << ' ' << FrameFileName(stepFrames[i]) << ' ' << steps[i].description << '\n';
        }
    }
    if (wantsFiles && recordedAudio) {
        std::ofstream sounds(outDir / "sounds.txt", std::ios::trunc);
        sounds << recordedAudio->Text();
    }
    if (wantsFiles) {
        std::printf("zelto-face: %lld frames (%.1f s of face time); %lld written as PNG to %s%s\n",
                    static_cast<long long>(frames), engine::Time::timeAsDouble(), static_cast<long long>(written),
                    outDir.string().c_str(), recordedAudio ? ", sounds played in sounds.txt" : "");
    }
    if (radio && radio->failureCount() > 0) {
        std::fprintf(stderr, "zelto-face: %zu expectation(s) of %s failed\n", radio->failureCount(), scenarioName.c_str());
        return 1;
    }
    return writeFailed ? 1 : 0;
}

}  // namespace app
