#pragma once
// Where a run shows its frames and takes its input from, one row each: a window on the display
// (dialogs drawn in the app over the screen), or headless (frames to PNG, sounds recorded,
// dialogs answered from a list). A row owns its options and makes one Output: the host, the
// readings, the audio out and the dialogs that go with it, and the frame loop that drives the run.
//
// The output's own readings are what Fill installs; the app then puts the row of SensorRows.h it
// picks in their place (which may be the output's own again).

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/RowOptions.h"

namespace engine {
struct Backends;
class Host;
class Scene;
class Sensors;
}  // namespace engine
namespace platform::headless {
class HeadlessSensors;
class RecordingAudio;
}  // namespace platform::headless

namespace app {

struct Options;
struct Run;

struct OutputRequest {
    int width = 1280, height = 720;
    float volume = 1;
    std::string dataDir;  // headless: the app's data folder (a window's host picks its own)
    RowValues options;    // the rows' options given (a row reads its own)
};

class Output {
public:
    virtual ~Output() = default;  // lets go of everything it made, the library under it last

    virtual bool headless() const = 0;        // frames go to files, not to a screen
    virtual bool keepsWallClock() const = 0;  // face time keeps to the wall clock
    virtual std::string_view sensorsRow() const = 0;  // the row of SensorRows.h its own readings are
    virtual engine::Host& host() = 0;
    virtual engine::Sensors& sensors() = 0;   // its own readings
    virtual void Fill(engine::Backends& backends) = 0;   // host, sensors, audio out, dialogs
    // Its events, before the radio's (a window's also tell the scene of focus and pause, and its
    // wall clock becomes the scene's).
    virtual void AttachInput(engine::Scene& scene) = 0;
    virtual void AttachDialogs(engine::Scene& scene) = 0;
    // The sounds, when they are listed instead of played (sounds.txt); nothing otherwise.
    virtual const platform::headless::RecordingAudio* recordedAudio() const = 0;
    // The readings an input script's sensor lines set; nothing where no script plays.
    virtual platform::headless::HeadlessSensors* scriptedSensors() = 0;
    // Steps the run's scene frame by frame until the run ends (its frame limit, a quit, the
    // window closed).
    virtual void Loop(const Options& o, Run& run) = 0;
};

struct OutputRow {
    std::string_view name;
    std::string_view help;  // one line for --help
    std::span<const RowOption> options;
    // Nothing with a one-line reason when the output cannot be had (an empty one: no display is
    // named to open a window on).
    std::unique_ptr<Output> (*make)(const OutputRequest& request, std::string& error);
};

std::span<const OutputRow> OutputRows();
const OutputRow& FindOutput(std::string_view name);  // a name of the table; it is there

// The two outputs' own files make them.
std::unique_ptr<Output> MakeWindowOutput(const OutputRequest& request, std::string& error);
std::unique_ptr<Output> MakeHeadlessOutput(const OutputRequest& request, std::string& error);

}  // namespace app
