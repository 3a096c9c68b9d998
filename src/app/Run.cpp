/*
 * Draws a run's frames and writes what the run leaves behind. While the loop runs, RunPass renders
 * a wanted frame and delivers it, and WriteFrame stores a frame as a PNG named by its number.
 * Failed writes go through OutputFailed, which prints a line and sets a flag that WriteOutputs
 * later turns into the exit status. WriteOutputs comes after the last frame: it winds down the
 * scene and the radio before it writes the lists. The output folder has to be set before either of
 * them writes.
 */
#include "app/Run.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/SystemInfo.h"
#include "engine/TextLines.h"
#include "engine/Time.h"
#include "platform/headless/RecordingAudio.h"
#include "render/Png.h"

namespace app {
namespace {

namespace fs = std::filesystem;

}  // namespace

void StoreLinkOpener::OpenStorePage(std::string_view storeLink) { engine::Application::OpenURL(storeLink); }

void FrameOutput::RunPass() {
    if (!wanted) return;
    // When target supplies a frame, the run's own frame is not drawn and keeps its earlier
    // picture, so a reader of the current picture must take the one delivered.
    render::Frame* into = target ? target(frame_) : nullptr;
    render::Frame& f = into ? *into : frame_;
    renderer_.Render(scene_, f);
    if (deliver) deliver(f);
}

void Run::WriteFrame(const render::Frame& f) {
    // After one failure later frames are skipped without a word, so a full disk gives one message
    // and not one per frame.
    if (writeFailed) return;
    const std::int64_t n = engine::Time::frameCount();
    std::string pngError;
    if (!render::WritePng(f, (outDir / FrameFileName(n)).string(), &pngError, render::PngSpeed::Fast)) {
        OutputFailed("cannot write frame " + std::to_string(n) + ": " + pngError + "; no more frames are written");
        writeFailed = true;
        // A half-written PNG would pass for a frame.
        std::error_code ec;
        // The error_code form does not throw when the file was never created or cannot be removed.
        fs::remove(outDir / FrameFileName(n), ec);
        return;
    }
    // Counts only frames that were written whole; WriteOutputs relies on this and on
    // writtenStepFrames to report what is really in the folder.
    ++written;
    if (IsStepFrame(n)) writtenStepFrames.push_back(n);
}

void Run::OutputFailed(const std::string& message) {
    std::fprintf(stderr, "zelto-face: %s\n", engine::OneLine(message).c_str());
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
    // The absolute path is only for the message; the file is opened by the path as given. If it
    // cannot be worked out, the message shows the given one.
    const fs::path absolute = fs::absolute(path, ec);
    const std::string shown = (ec ? path : absolute).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + shown + ": " + std::strerror(errno);
        return false;
    }
    // Holds the first error. Each errno is copied at once, since the next call may overwrite it,
    // and later failures do not replace the one that came first.
    int failure = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) failure = errno;
    // A full disk often shows only when the buffer goes out.
    if (std::fflush(file) != 0 && failure == 0) failure = errno;
    // Runs even after a failed write or flush, so the stream is released on every path past a
    // successful open.
    if (std::fclose(file) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        error = "cannot write " + shown + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

bool Run::SetScreenSize(int width, int height) {
    // With no frame yet, or the size unchanged, this counts as success and onScreenSize is not
    // called.
    if (!frame || (frame->width() == width && frame->height() == height)) return true;
    const int oldWidth = frame->width(), oldHeight = frame->height();
    std::string error;
    // The frame goes first because it is the one that can refuse. The screen size and the layout
    // callback follow only once it has accepted, so they do not get ahead of the pixels.
    if (!frame->Resize(width, height, &error)) {
        engine::Debug::LogWarning("The screen stays " + std::to_string(oldWidth) + "x" + std::to_string(oldHeight) + ": " + error);
        // Puts the old size back, whatever the refused attempt left in the frame.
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
        // A folder that already exists is no error here. The second test catches a path that
        // exists but is something else, for which ec may be empty.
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
    // mkdtemp creates the folder and writes its unique name over the X's in place, so pattern must
    // be a writable string and is the real path only after this call.
    if (!mkdtemp(pattern.data())) {
        error = "cannot make an output folder in " + base.string();
        return false;
    }
    dir = pattern;
    return true;
}

std::string FrameFileName(std::int64_t frame) {
    char name[32];
    // Padding to six digits makes names sort in frame order up to 999999: frame 42 gives
    // frame_000042.png. The longest 64-bit number takes 20 characters, so the name needs at most
    // 31 bytes with its terminator.
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
    return name;
}

void DescribeSystem(std::string_view appVersion) {
    engine::SystemInfo::SetAppVersion(std::string(appVersion));
    utsname u{};
    engine::SystemInfo::SetOperatingSystem(::uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "unknown");
}

int WriteOutputs(Run& run) {
    run.scene->SendApplicationQuit();
    // What the components asked for on their way out (the radio's shutdown) answers between
    // frames; no frame follows, so it is handed over here.
    run.scene->DeliverMessages();
    // Pumped after the last messages are delivered, so that what they logged can still go out.
    if (run.stderrLog) run.stderrLog->Pump();
    // Settles open expectations before ExitStatus counts the failures below.
    run.radio->Finish();
    std::string error;
    if (!run.trace.Close(error)) run.OutputFailed(error);
    if (run.output->headless() && !run.steps.empty()) {
        std::string list;
        for (std::size_t i = 0; i < run.steps.size(); ++i) {
            // A step whose frame did not reach the folder (the run ended before it, or the write
            // failed) is left out: the list names only files that are there.
            const auto& written = run.writtenStepFrames;
            // steps and stepFrames run in parallel: entry i of one belongs to entry i of the
            // other.
            if (std::find(written.begin(), written.end(), run.stepFrames[i]) == written.end()) continue;
            list += run.steps[i].name + ' ' + FrameFileName(run.stepFrames[i]) + ' ' + run.steps[i].description + '\n';
        }
        run.WriteText(run.outDir / "steps.txt", list);
    }
    const platform::headless::RecordingAudio* recorded = run.output->recordedAudio();
    // The null test comes before the use of recorded, and the result is true only if the file was
    // written, so the summary line mentions sounds.txt only then.
    const bool soundsWritten = run.wantsFiles && recorded && run.WriteText(run.outDir / "sounds.txt", recorded->Text());
    if (run.wantsFiles) {
        std::printf("zelto-face: %lld frames (%.1f s of face time); %lld written as PNG to %s%s\n",
                    static_cast<long long>(run.frames), engine::Time::timeAsDouble(), static_cast<long long>(run.written),
                    run.outDir.string().c_str(), soundsWritten ? ", sounds played in sounds.txt" : "");
    }
    // A failed expectation wins over a failed output: with both the status is 1, with only the
    // output failed it is 3. ExitStatus may print a line, so it is called once and its result
    // kept.
    if (const int status = run.radio->ExitStatus(); status != 0) return status;
    return run.outputFailed ? kExitOutputFailed : 0;
}

}  // namespace app
