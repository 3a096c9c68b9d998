/*
 * Builds the set of host, sensors, audio and dialogs for one kind of output, and hands them to the
 * engine as plain pointers. A row's make function fills an Output, Fill then lends its parts to
 * the Backends, and the Attach methods add its message pumps to a scene. The other methods tell
 * the kinds apart by which pointers are set. The Output keeps ownership, so the engine must be
 * done with the parts before Close.
 */
#include "app/Outputs.h"

#include <SDL.h>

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
    // Set before the window is tried, so that Close shuts SDL down even when opening fails.
    out.sdlUsed = true;
    out.window = std::make_unique<platform::sdl::SdlWindow>();
    const platform::sdl::WindowOptions shown{r.fullscreen, r.hideCursor, r.rotation};
    if (!out.window->Open("Zelto Face", r.width, r.height, error, shown)) {
        out.window.reset();
        return false;
    }
    out.sdlHost = std::make_unique<platform::sdl::SdlHost>();
    // The sensors come with the output until they get a table of their own (linux, sdl, headless).
    out.sdlSensors = std::make_unique<platform::sdl::SdlSensors>();
    out.sdlSensors->SetWindow(out.window->window());
    out.sdlAudio = std::make_unique<platform::sdl::SdlAudio>();
    // A missing sound device does not fail the output: the recorder takes the sound instead, and
    // Fill picks it because sdlAudio is null.
    if (!out.sdlAudio->Open(r.volume)) {
        out.sdlAudio.reset();
        out.recordedAudio = std::make_unique<platform::headless::RecordingAudio>();
    }
    // Drawn in the app: a native message box would hold the frame loop, the eyes and the link.
    out.inAppDialogs = std::make_unique<Orbenix::GUI::InAppDialogs>();
    return true;
}

// Nothing here can fail, so the error parameter has no name and the result is true.
bool MakeHeadless(const OutputRequest& r, Output& out, std::string&) {
    out.headless = true;
    out.headlessHost = std::make_unique<platform::headless::HeadlessHost>(r.dataDir);
    out.headlessSensors = std::make_unique<platform::headless::HeadlessSensors>();
    // A request for 720x1280 gives portrait; a square or wide one keeps the sensors' default.
    if (r.height > r.width) out.headlessSensors->orientation = engine::ScreenOrientation::Portrait;
    out.recordedAudio = std::make_unique<platform::headless::RecordingAudio>();
    out.answeredDialogs = std::make_unique<platform::dialogs::AnsweredDialogs>(
        platform::dialogs::AnsweredDialogs::ParseAnswers(r.dialogAnswers));
    return true;
}

// FindOutput falls back to the last row, so a new row placed at the end would change that
// fallback.
const OutputRow kOutputs[] = {
    {"window", "a window on the display (SDL2): its sound, its input, dialogs drawn over the screen", MakeWindow},
    {"headless", "no window: PNG frames to a folder, sounds listed, readings fixed, dialogs answered from a list",
     MakeHeadless},
};

}  // namespace

// Defined here and not in the header, where the types behind the unique_ptr members are incomplete
// and could not be destroyed.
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
    // The flag is cleared after the quit, so an explicit Close followed by the destructor shuts
    // SDL down once.
    if (sdlUsed) SDL_Quit();
    sdlUsed = false;
}

// Needs a made output: before a successful make, or after Close, there is no host to refer to.
engine::Host& Output::host() const {
    if (headlessHost) return *headlessHost;
    return *sdlHost;
}

void Output::Fill(engine::Backends& b) const {
    b.host = &host();
    // The cast gives both arms of the choice a common base pointer; without it the two unrelated
    // classes would not compile together. The same holds for the next two lines.
    b.sensors = headlessSensors ? static_cast<engine::Sensors*>(headlessSensors.get()) : sdlSensors.get();
    b.audioOut = sdlAudio ? static_cast<engine::AudioOut*>(sdlAudio.get()) : recordedAudio.get();
    b.dialogs = inAppDialogs ? static_cast<engine::Dialogs*>(inAppDialogs.get()) : answeredDialogs.get();
}

void Output::AttachInput(engine::Scene& scene) const {
    // A headless output has no window and adds no pump here.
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
