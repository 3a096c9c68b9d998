#pragma once
// Where a run shows its frames and takes its input from, one row each: a window on the display
// (dialogs drawn in the app over the screen), or headless (frames to PNG, sounds recorded,
// dialogs answered from a list). A row owns its options and makes the host, the sensors, the
// audio out and the dialogs that go with it; the app runs the loop.
//
// The output's own sensors are what Fill installs; the app then puts the row of SensorRows.h it
// picks in their place (which may be the output's own again).

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/RowOptions.h"
#include "engine/Backends.h"

namespace engine {
class Scene;
}
namespace Orbenix::GUI {
class InAppDialogs;
}
namespace platform::dialogs {
class AnsweredDialogs;
}
namespace platform::headless {
class HeadlessHost;
class HeadlessSensors;
class RecordingAudio;
}  // namespace platform::headless
namespace platform::sdl {
class SdlAudio;
class SdlHost;
class SdlSensors;
class SdlWindow;
}  // namespace platform::sdl

namespace app {

struct OutputRequest {
    int width = 1280, height = 720;
    float volume = 1;
    std::string dataDir;  // headless: the app's data folder (a window's host picks its own)
    RowValues options;    // the rows' options given (a row reads its own)
};

// The made output. Only the members of its kind are set; recordedAudio also stands in for a
// window's sound when no sound device opens.
struct Output {
    Output();
    ~Output();  // closes
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool headless = false;
    bool sdlUsed = false;  // SDL goes down with the output, after everything in it
    std::unique_ptr<platform::sdl::SdlWindow> window;
    std::unique_ptr<platform::sdl::SdlHost> sdlHost;
    std::unique_ptr<platform::sdl::SdlSensors> sdlSensors;
    std::unique_ptr<platform::sdl::SdlAudio> sdlAudio;
    std::unique_ptr<Orbenix::GUI::InAppDialogs> inAppDialogs;  // the window's: built in its scene
    std::unique_ptr<platform::headless::HeadlessHost> headlessHost;
    std::unique_ptr<platform::headless::HeadlessSensors> headlessSensors;
    std::unique_ptr<platform::headless::RecordingAudio> recordedAudio;
    std::unique_ptr<platform::dialogs::AnsweredDialogs> answeredDialogs;

    void Close();  // lets go of everything made, SDL last; an output of no kind is left
    engine::Host& host() const;
    void Fill(engine::Backends& backends) const;  // host, sensors, audio out, dialogs
    void AttachInput(engine::Scene& scene) const;  // the window's events, before the radio's
    void AttachDialogs(engine::Scene& scene) const;
    bool quitRequested() const;                    // the app asked to quit
};

struct OutputRow {
    std::string_view name;
    std::string_view help;  // one line for --help
    std::span<const RowOption> options;
    // False with a one-line reason when the output cannot be had (no display to open a window on).
    bool (*make)(const OutputRequest& request, Output& out, std::string& error);
};

std::span<const OutputRow> OutputRows();
const OutputRow& FindOutput(std::string_view name);  // a name of the table; it is there

}  // namespace app
