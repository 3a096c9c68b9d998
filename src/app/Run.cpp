#include "app/Run.h"

#include "engine/SystemInfo.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <sys/utsname.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "engine/Host.h"
#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/Time.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/sdl/SdlHost.h"
#include "platform/sdl/SdlWindow.h"
#include "render/Png.h"

namespace app {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) { interrupted = true; }

}  // namespace

void StoreLinkOpener::OpenStorePage(std::string_view storeLink) { engine::Application::OpenURL(storeLink); }

void FrameOutput::RunPass() {
    if (!wanted) return;
    renderer_.Render(scene_, frame_);
    if (deliver) deliver(frame_);
}

void Run::WriteFrame(const render::Frame& f) {
    if (writeFailed) return;
    const std::int64_t n = engine::Time::frameCount();
    std::string pngError;
    if (!render::WritePng(f, (outDir / FrameFileName(n)).string(), &pngError, render::PngSpeed::Fast)) {
        OutputFailed("cannot write frame " + std::to_string(n) + ": " + pngError + "; no more frames are written");
        writeFailed = true;
        // A half-written PNG would pass for a frame.
        std::error_code ec;
        fs::remove(outDir / FrameFileName(n), ec);
        return;
    }
    ++written;
    if (IsStepFrame(n)) writtenStepFrames.push_back(n);
}

void Run::OutputFailed(const std::string& message) {
    std::fprintf(stderr, "zelto-face: %s\n", message.c_str());
    outputFailed = true;
}

bool Run::WriteText(const fs::path& path, std::string_view text) {
    std::string error;
    if (WriteTextFile(path, text, error)) return true;
    OutputFailed(error);
    return false;
}

bool WriteTextFile(const fs::path& path, std::string_view text, std::string& error) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const std::string shown = (ec ? path : absolute).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + shown + ": " + std::strerror(errno);
        return false;
    }
    int failure = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) failure = errno;
    // A full disk often shows only when the buffer goes out.
    if (std::fflush(file) != 0 && failure == 0) failure = errno;
    if (std::fclose(file) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        error = "cannot write " + shown + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

bool Run::SetScreenSize(int width, int height) {
    if (!frame || (frame->width() == width && frame->height() == height)) return true;
    const int oldWidth = frame->width(), oldHeight = frame->height();
    std::string error;
    if (!frame->Resize(width, height, &error)) {
        engine::Debug::LogWarning("The screen stays " + std::to_string(oldWidth) + "x" + std::to_string(oldHeight) + ": " + error);
        frame->Resize(oldWidth, oldHeight);
        return false;
    }
    engine::Screen::SetSize(width, height);
    if (onScreenSize) onScreenSize(width, height);
    return true;
}

bool Run::IsStepFrame(std::int64_t n) const { return std::find(stepFrames.begin(), stepFrames.end(), n) != stepFrames.end(); }

bool MakeOutDir(const Options& o, fs::path& dir, std::string& error) {
    std::error_code ec;
    if (o.outDir) {
        dir = *o.outDir;
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir)) {
            error = "cannot make output folder '" + *o.outDir + "': " + (ec ? ec.message() : "not a folder");
            return false;
        }
        // Every path the run prints then says where it is, wherever the reader stands.
        if (fs::path absolute = fs::absolute(dir, ec); !ec) dir = absolute.lexically_normal();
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

void DescribeSystem(std::string_view appVersion) {
    engine::SystemInfo::SetAppVersion(std::string(appVersion));
    utsname u{};
    engine::SystemInfo::SetOperatingSystem(::uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "unknown");
}

void RunHeadless(const Options& o, Run& run) {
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
        if (o.rowOptions.has("--realtime")) {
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
        if (run.output.quitRequested() || (run.player && run.player->quitRequested())) break;
    }
}

void RunWindow(const Options& o, Run& run) {
    platform::sdl::SdlWindow& window = *run.output.window;
    platform::sdl::SdlHost& host = *run.output.sdlHost;
    std::vector<platform::sdl::PresentRect> changed;
    run.pass->deliver = [&](const render::Frame& f) {
        changed.clear();  // the renderer's damage: only that is uploaded, nothing when none
        for (const render::PixelBox& b : run.renderer.damage()) changed.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
        window.Present(f.bytes(), f.width(), f.height(), changed);
        if (run.screenshotEvery > 0 && engine::Time::frameCount() % run.screenshotEvery == 0) run.WriteFrame(f);
    };
    run.pass->wanted = true;
    const engine::Color bg = run.renderer.background();
    auto byte = [](float c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
    window.SetBorderColour(byte(bg.r), byte(bg.g), byte(bg.b));
    // The frame follows the window: it is drawn at the window's own pixels, so nothing is scaled
    // and no bars are shown once the next frame is in.
    window.onFrameSize = [&run](platform::sdl::PixelSize size) { run.SetScreenSize(size.w, size.h); };
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    while (!window.closeRequested() && !host.quitRequested() && !(run.frameLimit && run.frames >= *run.frameLimit)) {
        const int target = o.fps != 30 ? o.fps : (host.targetFrameRate() > 0 ? host.targetFrameRate() : 30);
        const Uint64 now = SDL_GetPerformanceCounter();
        // A stall (a dragged window, a debugger) counts as one long frame, not a jump.
        const double elapsed = std::min(0.25, static_cast<double>(now - last) / frequency);
        last = now;
        ++run.frames;
        run.scene->Step(static_cast<float>(run.frames == 1 ? 1.0 / target : elapsed));
        if (run.stderrLog) run.stderrLog->Pump();  // lines held back behind a slow stderr
        run.trace.Write(*run.screens.face);
        host.Poll();
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
        const double wait = 1.0 / target - spent;
        if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
}

int WriteOutputs(Run& run) {
    run.scene->SendApplicationQuit();
    run.radio->Finish();
    std::string error;
    if (!run.trace.Close(error)) run.OutputFailed(error);
    if (run.output.headless && !run.steps.empty()) {
        std::string list;
        for (std::size_t i = 0; i < run.steps.size(); ++i) {
            // A step whose frame did not reach the folder (the run ended before it, or the write
            // failed) is left out: the list names only files that are there.
            const auto& written = run.writtenStepFrames;
            if (std::find(written.begin(), written.end(), run.stepFrames[i]) == written.end()) continue;
            list += run.steps[i].name + ' ' + FrameFileName(run.stepFrames[i]) + ' ' + run.steps[i].description + '\n';
        }
        run.WriteText(run.outDir / "steps.txt", list);
    }
    const platform::headless::RecordingAudio* recorded = run.output.recordedAudio.get();
    const bool soundsWritten = run.wantsFiles && recorded && run.WriteText(run.outDir / "sounds.txt", recorded->Text());
    if (run.wantsFiles) {
        std::printf("zelto-face: %lld frames (%.1f s of face time); %lld written as PNG to %s%s\n",
                    static_cast<long long>(run.frames), engine::Time::timeAsDouble(), static_cast<long long>(run.written),
                    run.outDir.string().c_str(), soundsWritten ? ", sounds played in sounds.txt" : "");
    }
    if (const int status = run.radio->ExitStatus(); status != 0) return status;
    return run.outputFailed ? kExitOutputFailed : 0;
}

}  // namespace app
