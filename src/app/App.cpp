#include "app/App.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <system_error>

#include "app/CommandLine.h"
#include "app/ConnectTour.h"
#include "app/Inputs.h"
#include "app/Outputs.h"
#include "app/Radios.h"
#include "app/Recording.h"
#include "app/Run.h"
#include "app/SensorRows.h"
#include "app/SettingsFiles.h"
#include "app/ShellTour.h"
#include "ble/CentralZeltoScript.h"
#include "ble/LocalControl.h"
#include "engine/Backends.h"
#include "engine/Build.h"
#include "engine/Host.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/TextLines.h"
#include "gui/HelpMenu.h"
#include "platform/control/ControlEndpoints.h"
#include "platform/desktop/SettingsPlaces.h"
#include "platform/headless/InputScript.h"
#include "platform/sdl/SdlLogRouting.h"
#include "render/Font.h"
#include "shell/ShellLayout.h"

#ifndef ZELTO_FACE_VERSION
#define ZELTO_FACE_VERSION "0.0.0"
#endif

namespace app {
namespace {

namespace fs = std::filesystem;

// Without a display and without --frames or --seconds a dongle run plays its scenario once (the
// built-in demo takes a minute of face time, a few seconds of real time) and a run of the app's
// screens plays its input script to the end (the built-in tour), or this long when either is shorter.
constexpr double kHeadlessLeastSeconds = 8;
constexpr int kHeadlessDefaultScreenshotEvery = 15;            // two frames a second at 30 fps

int Fail(const std::string& message, int status = 2) {
    std::fprintf(stderr, "zelto-face: %s\n", engine::OneLine(message).c_str());
    return status;
}

// --help and --version answer and end the run before the settings files are read (a bad one
// does not keep the help from its reader); --print-settings and --print-radio after.
std::optional<int> Answer(const Options& o, const LoadedSettings* settings) {
    if (o.help) {
        std::fputs(HelpText().c_str(), stdout);
    } else if (o.version) {
        std::printf("zelto-face %s\n", ZELTO_FACE_VERSION);
    } else if (settings && o.printSettings) {
        std::fputs(PrintSettings(o, *settings).c_str(), stdout);
    } else if (settings && o.printRadio) {
        std::string why;
        const std::string radio = ChosenRadio(o, engine::Build::isDevelopmentHost(), &why);
        if (!why.empty()) engine::Debug::Log("Radio: " + radio + " (auto: " + why + ")");
        std::printf("%s\n", radio.c_str());
    } else {
        return std::nullopt;
    }
    return 0;
}

// The radio and the output from their tables, the files and folders a run writes, and every
// backend installed as one set.
bool PickBackends(const Options& o, Inputs& in, Run& run, std::string& error) {
    run.radio = MakeChosenRadio(o, in, &run.radioName, &run.radioWhy);
    if (!run.radio) {
        error = "the radio cannot be made";  // the command line lets no such run through
        return false;
    }
    DescribeSystem(ZELTO_FACE_VERSION);

    // An input script drives a run without a window: its taps and readings stand in for a device.
    OutputRequest output{o.width, o.height, in.settings.volume, {}, o.rowOptions};
    // Commands come from programs that keep real time: a headless run that takes them keeps it too.
    if (o.controlPath) output.options.Set("--realtime", "");
    const bool kiosk = o.rowOptions.has("--kiosk");
    if (kiosk && (o.headless || in.inputScript)) {
        error = "--kiosk shows the face in a window: not with --headless or --input-script";
        return false;
    }
    if (!o.headless && !in.inputScript) {
        run.output = FindOutput("window").make(output, error);
        // A kiosk's tour on nobody's screen would only hide that the display is not there yet.
        if (!run.output && kiosk) {
            if (error.empty()) error = "no display ($WAYLAND_DISPLAY and $DISPLAY are not set)";
            error += "; a kiosk shows the face in a window or not at all";
            run.kioskWithoutWindow = true;
            return false;
        }
        if (!run.output && !error.empty()) std::fprintf(stderr, "zelto-face: %s; running headless\n", engine::OneLine(error).c_str());
        error.clear();
    }
    const bool windowed = run.output != nullptr;
    run.wantsFiles = !windowed || o.screenshotEvery.has_value();
    if (run.wantsFiles && !MakeOutDir(o, run.outDir, error)) return false;
    run.screenshotEvery = o.screenshotEvery.value_or(windowed ? 0 : kHeadlessDefaultScreenshotEvery);
    if (!windowed) {
        output.dataDir = (run.outDir / "data").string();
        run.output = FindOutput("headless").make(output, error);
        if (!run.output) return false;
    }
    if (o.traceFile && !run.trace.Open(*o.traceFile, error)) return false;

    std::error_code ec;
    const fs::path dataDir = run.output->host().PersistentDataPath();
    fs::create_directories(dataDir, ec);
    run.preferences.emplace(dataDir / "preferences.txt");
    run.assets.emplace(in.assetsDir);
    engine::Backends backends;
    run.output->Fill(backends);
    const SensorRequest sensors{o.rowOptions, in.settings.compassDeclination};
    run.sensors = ChosenSensors(o.sensors, *run.output, sensors).make(sensors, *run.output);
    backends.sensors = &run.sensors->sensors();
    backends.preferences = &*run.preferences;
    backends.assets = &*run.assets;
    backends.storeRedirect = &run.storeLinks;
    backends.fileOutput = &run.fileOutput;
    backends.blePlugin = &run.radio->plugin();
    if (!StartRecording(o, in, run, backends, error)) return false;
    run.installed.emplace(backends);
    return true;
}

// The built-in tour for a headless run with nothing to play, with a frame of every step. Over
// a radio that lists real dongles, in real time, it ends by connecting to the first one listed.
bool PlayTour(Inputs& in, Run& run, std::string& error) {
    const int clicks = in.settings.requiredClicks;
    if (run.radio->listsNearbyDongles() && run.output->keepsWallClock()) {
        double end = 0;
        in.inputScriptText = ShellTourScript(run.screens, clicks, &end);
        in.inputScriptText += ConnectTourScript(run.screens, run.screens.dongles, end, end);
        char quit[32];
        std::snprintf(quit, sizeof quit, "at %.2f quit\n", end);
        in.inputScriptText += quit;
    } else {
        in.inputScriptText = ShellTourScript(run.screens, clicks);
    }
    auto tour = platform::headless::ParseInputScript(in.inputScriptText);
    if (!tour) {
        error = "the built-in tour, line " + std::to_string(tour.error.line) + ": " + tour.error.message;
        return false;
    }
    in.inputScript = std::move(tour.value);
    run.WriteText(run.outDir / "tour.txt", in.inputScriptText);  // to replay or change it
    return true;
}

// The scene with both screens, what drives them, the renderer, and how long the run lasts.
bool Build(const Options& o, Inputs& in, Run& run, std::string& error) {
    run.frame.emplace(o.width, o.height);
    engine::Scene& scene = run.scene.emplace();
    engine::Random::InitState(o.seed);
    engine::Screen::SetSize(o.width, o.height);
    run.output->AttachInput(scene);  // input first, then the radio
    if (engine::MessagePump* pump = run.radio->pump()) scene.AddMessagePump(*pump);
    if (engine::MessagePump* pump = run.sensors->pump()) scene.AddMessagePump(*pump);
    run.output->AttachDialogs(scene);

    in.settings.version = ZELTO_FACE_VERSION;
    run.onScreenSize = [&run](int width, int height) { shell::ShellLayout::Relayout(run.screens, width, height); };
    if (run.output->headless() && run.radio->connectAtStart() && !o.showTours) {
        // A dongle run without a window is watched through its frames: they show the face, not
        // the help a first run would put over it.
        for (int screen : {0, 1}) engine::PlayerPrefs::SetInt(Orbenix::GUI::HelpMenu::PreferenceKey(screen), 1);
    }
    // Building starts the app: the screen kept on, 30 frames a second, the main screen shown.
    run.screens = shell::ShellLayout::Build(scene, *run.assets, in.settings);
    if (!run.screens.ok) {
        error = run.screens.error;
        return false;
    }
    if (o.controlPath) {
        if (*o.controlPath == "-") {
            run.control = std::make_unique<platform::control::StreamControl>();
        } else {
            std::string why;
            run.control = platform::control::SocketControl::Open(*o.controlPath, why);
            if (!run.control) {
                error = "--control: " + why;
                return false;
            }
        }
        auto& control = run.screens.link->gameObject().AddComponent<Orbenix::BleCommunication::LocalControl>();
        control.channel = run.control.get();
        control.link = run.screens.link;
    }
    if (auto dongle = run.radio->connectAtStart()) {
        // The scripted dongle is chosen at start, as if the user had picked it: the handshake
        // shows the face once the dongle's service is found and subscribes the link.
        run.screens.link->TryConnect(dongle->first, dongle->second);
    } else if (run.output->headless() && !in.inputScript && !PlayTour(in, run, error)) {
        return false;
    }
    if (in.inputScript) run.steps = in.inputScript->steps;
    double scriptEnd = 0;
    if (in.inputScript) {
        for (const auto& e : in.inputScript->events) scriptEnd = std::max(scriptEnd, e.time + e.duration);
        run.player.emplace(std::move(*in.inputScript), *run.output->scriptedSensors());
    }

    run.renderer.SetBackground(shell::ToColor(in.settings.backgroundColour));
    run.renderer.SetFullRedraw(o.fullRedraw);
    run.renderer.viewSettings().widthFill = in.settings.eyeSize;
    if (!in.settings.fontFile.empty()) {
        // The renderer finds the system's font by itself; a chosen one is loaded here.
        render::FontLoadResult font = render::Font::Load(in.settings.fontFile);
        if (!font.font) {
            error = "font.file: " + font.error;
            return false;
        }
        run.renderer.SetFont(std::move(font.font));
    }
    scene.AddPass(engine::FrameSlot::Render, run.pass.emplace(scene, run.renderer, *run.frame));

    const int fps = o.fps;
    if (o.frames) run.frameLimit = *o.frames;
    if (o.seconds) run.frameLimit = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(*o.seconds * fps)));
    if (run.output->headless() && !run.frameLimit) {
        const double once = run.radio->headlessSeconds().value_or(scriptEnd + 1);
        run.frameLimit = static_cast<std::int64_t>(std::ceil(std::max(kHeadlessLeastSeconds, once) * fps));
    }
    for (const auto& step : run.steps) {
        run.stepFrames.push_back(std::max<std::int64_t>(1, std::llround(std::ceil(step.time * fps - 1e-6))));
    }
    return true;
}

}  // namespace

int Main(std::span<const std::string_view> arguments, const AppPaths& paths) {
    // Past a file-size limit (ulimit -f, LimitFSIZE=) a write must fail with EFBIG and take the
    // same road as a full disk, not end the app by a signal with half its outputs written.
    std::signal(SIGXFSZ, SIG_IGN);
    engine::StderrLogSink logToStderr;
    platform::sdl::RouteLibraryLogs();
    const std::vector<std::string_view> rest = engine::Build::ApplyCommandLine(arguments);
    const CommandLineParse parsed = ParseCommandLine(rest);
    if (!parsed.options) return Fail(parsed.error);
    Options o = *parsed.options;
    // Taken out with the build's flavour, it still says "no radio" over a settings file's radio.
    if (std::find(arguments.begin(), arguments.end(), "--development-host") != arguments.end()) {
        o.given.emplace("--development-host", "");
    }
    if (std::optional<int> answered = Answer(o, nullptr)) return *answered;
    std::string error;
    LoadedSettings settings;
    if (!LoadSettings(o, platform::desktop::DefaultSettingsPlaces(), settings, error)) return Fail(error);
    logToStderr.SetLevel(o.logLevel);
    platform::sdl::RouteLibraryLogs(o.logLevel == engine::LogLevel::Debug);
    for (const std::string& line : settings.warnings) engine::Debug::LogWarning(line);
    if (std::optional<int> answered = Answer(o, &settings)) return *answered;

    Inputs inputs;
    inputs.settings = std::move(settings.tunables);
    for (const LoadedSettings::File& file : settings.files) {
        if (file.state == "read") inputs.settingsFiles.push_back(file.path);
    }
    if (!ReadInputs(o, paths, inputs, error)) return Fail(error);
    Run run;
    run.stderrLog = &logToStderr;
    if (!PickBackends(o, inputs, run, error)) return Fail(error, run.kioskWithoutWindow ? 4 : 2);
    if (!Build(o, inputs, run, error)) return Fail(error);
    // Said once the run is sure to go on: a refused start is one line.
    if (!run.radioWhy.empty()) engine::Debug::Log("Radio: " + run.radioName + " (auto: " + run.radioWhy + ")");
    run.output->Loop(o, run);
    return WriteOutputs(run);
}

}  // namespace app
