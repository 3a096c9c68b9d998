#include "app/Outputs.h"

#include <SDL.h>

#include <charconv>

#include "engine/Scene.h"
#include "gui/InAppDialogs.h"
#include "platform/dialogs/AnsweredDialogs.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/HeadlessSensors.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlHost.h"
#include "platform/sdl/SdlSensors.h"
#include "platform/sdl/SdlWindow.h"

namespace app {
namespace {

bool MakeWindow(const OutputRequest& r, Output& out, std::string& error) {
    out.sdlUsed = true;
    out.window = std::make_unique<platform::sdl::SdlWindow>();
    platform::sdl::WindowOptions shown;
    shown.fullscreen = r.options.has("--fullscreen");
    shown.hideCursor = r.options.has("--hide-cursor");
    shown.rotation = std::stoi(r.options.value("--rotate").value_or("0"));  // checked when it was given
    if (!out.window->Open("Zelto Face", r.width, r.height, error, shown)) {
        out.window.reset();
        return false;
    }
    out.sdlHost = std::make_unique<platform::sdl::SdlHost>();
    // The sensors come with the output until they get a table of their own (linux, sdl, headless).
    out.sdlSensors = std::make_unique<platform::sdl::SdlSensors>();
    out.sdlSensors->SetWindow(out.window->window());
    out.sdlAudio = std::make_unique<platform::sdl::SdlAudio>();
    if (!out.sdlAudio->Open(r.volume)) {
        out.sdlAudio.reset();
        out.recordedAudio = std::make_unique<platform::headless::RecordingAudio>();
    }
    // Drawn in the app: a native message box would hold the frame loop, the eyes and the link.
    out.inAppDialogs = std::make_unique<Orbenix::GUI::InAppDialogs>();
    return true;
}

bool MakeHeadless(const OutputRequest& r, Output& out, std::string&) {
    out.headless = true;
    out.headlessHost = std::make_unique<platform::headless::HeadlessHost>(r.dataDir);
    out.headlessSensors = std::make_unique<platform::headless::HeadlessSensors>();
    if (r.height > r.width) out.headlessSensors->orientation = engine::ScreenOrientation::Portrait;
    out.recordedAudio = std::make_unique<platform::headless::RecordingAudio>();
    out.answeredDialogs = std::make_unique<platform::dialogs::AnsweredDialogs>(
        platform::dialogs::AnsweredDialogs::ParseAnswers(r.options.value("--answer-dialogs").value_or("")));
    return true;
}

Problem Rotation(const std::string& v) {
    int degrees = -1;
    const char* end = v.data() + v.size();
    const bool whole = !v.empty() && v.front() != '+' && std::from_chars(v.data(), end, degrees).ptr == end;
    if (!whole || (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)) {
        return "--rotate needs 0, 90, 180 or 270, not '" + v + "'";
    }
    return std::nullopt;
}

const RowOption kWindowOptions[] = {
    {"--fullscreen", "", "window: fill the display (desktop fullscreen)", "--size", nullptr, false},
    {"--hide-cursor", "", "window: draw no pointer over it (kiosks)", "--fullscreen", nullptr, false},
    {"--rotate", "DEG", "window: turn the picture clockwise by 0, 90, 180 or 270 degrees, touches with it (a panel mounted sideways)",
     "--hide-cursor", Rotation, false},
};

const RowOption kHeadlessOptions[] = {
    {"--realtime", "",
     "headless: keep face time to the wall clock, as a window does (for a dongle at the other end of a socket, which "
     "runs in real time)",
     "--full-redraw", nullptr, false},
    {"--answer-dialogs", "LIST",
     "headless: answer native dialogs in turn with these button labels (\"dismiss\" closes one without a button), e.g. "
     "Yes,OK",
     "--realtime", nullptr, false},
};

const OutputRow kOutputs[] = {
    {"window", "a window on the display (SDL2): its sound, its input, dialogs drawn over the screen", kWindowOptions,
     MakeWindow},
    {"headless", "no window: PNG frames to a folder, sounds listed, readings fixed, dialogs answered from a list",
     kHeadlessOptions, MakeHeadless},
};

}  // namespace

Output::Output() = default;
Output::~Output() { Close(); }

void Output::Close() {
    // Everything SDL made goes before SDL itself.
    inAppDialogs.reset();
    sdlAudio.reset();
    sdlSensors.reset();
    sdlHost.reset();
    window.reset();
    headlessHost.reset();
    headlessSensors.reset();
    recordedAudio.reset();
    answeredDialogs.reset();
    headless = false;
    if (sdlUsed) SDL_Quit();
    sdlUsed = false;
}

engine::Host& Output::host() const {
    if (headlessHost) return *headlessHost;
    return *sdlHost;
}

void Output::Fill(engine::Backends& b) const {
    b.host = &host();
    b.sensors = headlessSensors ? static_cast<engine::Sensors*>(headlessSensors.get()) : sdlSensors.get();
    b.audioOut = sdlAudio ? static_cast<engine::AudioOut*>(sdlAudio.get()) : recordedAudio.get();
    b.dialogs = inAppDialogs ? static_cast<engine::Dialogs*>(inAppDialogs.get()) : answeredDialogs.get();
}

void Output::AttachInput(engine::Scene& scene) const {
    if (window) scene.AddMessagePump(*window);
}

void Output::AttachDialogs(engine::Scene& scene) const {
    if (inAppDialogs) {
        inAppDialogs->Attach(scene);
        scene.AddMessagePump(*inAppDialogs);
    }
    if (answeredDialogs) scene.AddMessagePump(*answeredDialogs);
}

bool Output::quitRequested() const { return headlessHost ? headlessHost->quitRequested() : sdlHost->quitRequested(); }

std::span<const OutputRow> OutputRows() { return kOutputs; }

const OutputRow& FindOutput(std::string_view name) {
    for (const OutputRow& row : kOutputs) {
        if (row.name == name) return row;
    }
    return kOutputs[std::size(kOutputs) - 1];
}

}  // namespace app
