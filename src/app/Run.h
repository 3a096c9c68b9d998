#pragma once
// Everything one run of the app holds; the output it shows on runs its frame loop (Outputs.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Outputs.h"
#include "app/Radios.h"
#include "app/SensorRows.h"
#include "app/ShellTour.h"
#include "app/Trace.h"
#include "engine/Backends.h"
#include "engine/ControlChannel.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/StoreRedirect.h"
#include "platform/files/FileAssets.h"
#include "platform/files/FileOutputBackend.h"
#include "platform/files/FilePreferences.h"
#include "platform/headless/InputScript.h"
#include "platform/radio/record/RecordingRadio.h"
#include "platform/radio/record/SessionRecorder.h"
#include "render/Frame.h"
#include "render/Renderer.h"
#include "shell/ShellLayout.h"

namespace app {

// Store pages open like any other link, through the host.
class StoreLinkOpener final : public engine::StoreRedirect {
public:
    void OpenStorePage(std::string_view storeLink) override;
};

// Renders in the frame's render slot when the loop wants the frame, and hands it on.
class FrameOutput final : public engine::FramePass {
public:
    FrameOutput(const engine::Scene& scene, render::Renderer& renderer, render::Frame& frame)
        : scene_(scene), renderer_(renderer), frame_(frame) {}
    bool wanted = false;
    std::function<void(const render::Frame&)> deliver;
    // Asked just before each render: a frame to draw into instead of the run's (a window's own
    // pixels), or nullptr for the run's frame. The one drawn is the one delivered.
    std::function<render::Frame*(const render::Frame& run)> target;

private:
    void RunPass() override;
    const engine::Scene& scene_;
    render::Renderer& renderer_;
    render::Frame& frame_;
};

// Everything a run holds, declared so that it goes down in order: the screens and the scene
// first, the backends they call after them, the output (and the library under it) last.
struct Run {
    std::unique_ptr<Output> output;
    std::unique_ptr<Radio> radio;
    std::string radioName;  // its row's: what "auto" picked
    std::string radioWhy;   // what "auto" went by
    std::unique_ptr<SensorSource> sensors;
    std::unique_ptr<engine::ControlChannel> control;              // --control
    std::optional<platform::radio::SessionRecorder> recorder;     // --record
    std::optional<platform::radio::RecordingRadio> recordingRadio;
    std::optional<platform::files::FilePreferences> preferences;
    std::optional<platform::files::FileAssets> assets;
    StoreLinkOpener storeLinks;
    platform::files::FileOutputBackend fileOutput;  // the development log file
    std::optional<engine::ScopedBackends> installed;
    engine::StderrLogSink* stderrLog = nullptr;  // pumped once a frame

    std::filesystem::path outDir;
    bool wantsFiles = false;
    bool kioskWithoutWindow = false;  // --kiosk and no window: the run ends (status 4)
    int screenshotEvery = 0;
    Trace trace;
    render::Renderer renderer;
    std::optional<render::Frame> frame;
    std::optional<engine::Scene> scene;
    shell::ShellScreens screens;
    std::optional<FrameOutput> pass;
    std::optional<platform::headless::InputScriptPlayer> player;
    std::vector<platform::headless::InputStep> steps;  // the script's "# step" lines
    std::vector<std::int64_t> stepFrames;  // a step's frame is the first whose time has reached the step's
    std::optional<std::int64_t> frameLimit;
    std::int64_t frames = 0, written = 0;
    bool writeFailed = false;   // a frame was not written; no more are tried
    bool outputFailed = false;  // some output (a frame, the trace, a list) was not written
    std::vector<std::int64_t> writtenStepFrames;  // the steps' frames that reached the folder

    void WriteFrame(const render::Frame& f);  // as a PNG in outDir; the first failure stops the writing
    bool IsStepFrame(std::int64_t n) const;
    // Writes a whole text file, every error checked; a failure is one line on stderr and marks the run.
    bool WriteText(const std::filesystem::path& path, std::string_view text);
    void OutputFailed(const std::string& message);  // "zelto-face: <message>", and the exit status says so
    // The screen took a new size (the window resized or turned): the frame, engine::Screen and the
    // touches have followed; this lays the screens out again. Nothing by default.
    std::function<void(int width, int height)> onScreenSize;
    // Draws at width x height from the next frame on; false (and the old size kept) when the size is refused.
    bool SetScreenSize(int width, int height);
};

// The output folder, absolute: --out (made when missing), else a new one in the temporary folder.
bool MakeOutDir(const Options& o, std::filesystem::path& dir, std::string& error);
std::string FrameFileName(std::int64_t frame);  // frame_000042.png

// What the diagnostics report of the device: this build's version, the kernel's name and release.
void DescribeSystem(std::string_view appVersion);

// Exit statuses of a run (2, bad input, is given before a run starts).
inline constexpr int kExitExpectFailed = 1;
inline constexpr int kExitOutputFailed = 3;

// Writes text to path whole: false with the reason (naming the path) when any part of it failed.
bool WriteTextFile(const std::filesystem::path& path, std::string_view text, std::string& error);

// What the run leaves behind: the trace, the steps' frames, the sounds, a line naming the folder.
// The exit status: the radio's (1 when an expectation failed), else 3 when an output was not
// written, else 0.
int WriteOutputs(Run& run);

}  // namespace app
