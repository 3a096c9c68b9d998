/*
 * Turns runtime log messages and direct Log calls into timestamped lines of one text file. A
 * runtime message goes through LogDebug, which wraps it by kind, to Log, which opens the file when
 * needed, and on to WriteEntry; direct calls enter at Log. A failure to make, open or write the
 * file ends in SwitchOff, after which Log no longer opens it by itself. The busy_ flag is raised
 * around file work, so a message logged by that work is dropped here instead of recursing.
 */
#include "dev/ExceptionLogger.h"

#include "engine/Build.h"
#include "engine/Platform.h"
#include "engine/Time.h"

namespace Orbenix::Dev {

namespace {

bool Diagnostics() { return engine::Build::isDevelopment() || engine::Build::isDevelopmentHost(); }

std::string Quoted(std::string_view path) { return "'" + std::string(path) + "'"; }

}  // namespace

// The handler captures this, so the connection is held in runtimeLog_ and ended by OnDisable.
void ExceptionLogger::OnEnable() {
    if (listenToRuntimeLog && Diagnostics()) {
        runtimeLog_ = engine::LogMessageReceived().Connect(
            [this](std::string_view condition, std::string_view stackTrace, engine::LogType type) {
                LogDebug(condition, stackTrace, type);
            });
    }
}

void ExceptionLogger::OnDisable() { runtimeLog_.Reset(); }

void ExceptionLogger::OnApplicationFocus(bool focused) {
    // Regaining focus needs no code: the next Log call finds no stream and opens the file again.
    if (!focused) StopStreams();
}

void ExceptionLogger::StartDebugging() {
    if (!Diagnostics()) return;
    // Cleared before Open, which may set it again if the new attempt fails.
    switchedOff_ = false;
    Open();
}

void ExceptionLogger::Open() {
    const std::string data = engine::Application::persistentDataPath();
    if (data.empty()) {
        // Joining "Debug" to nothing would write at the top of the file system.
        SwitchOff("the app has no data directory");
        return;
    }
    const std::string directory = data + "/" + std::string(kDirectory);
    filePath_ = data + "/" + std::string(kFile);

    engine::FileOutput& files = engine::Platform::fileOutput();
    std::string error;
    busy_ = true;
    const bool madeDirectory = files.CreateDirectory(directory, error);
    busy_ = false;
    if (!madeDirectory) {
        SwitchOff("cannot make the folder " + Quoted(directory) + ": " + error);
        return;
    }

    StopStreams();
    // An opening at 9.9 s empties the file, one at exactly 10 s appends to it.
    const bool fresh = engine::Time::realtimeSinceStartup() < kFreshStartSeconds;
    busy_ = true;
    std::unique_ptr<engine::FileStream> stream =
        files.Open(filePath_, fresh ? engine::FileMode::CreateOrTruncate : engine::FileMode::Append, error);
    busy_ = false;
    if (!stream) {
        SwitchOff("cannot open " + Quoted(filePath_) + ": " + error);
        return;
    }
    debugStreamToDispose = std::move(stream);
    // The writer works on the stream it is given here, so StopStreams closes and destroys the
    // writer before the stream.
    debugFileStream = std::make_unique<engine::StreamWriter>(*debugStreamToDispose);
    WriteEntry(fresh ? "Debug started." : "<warning>App was restarted.</warning>");
}

void ExceptionLogger::Log(std::string_view message, std::span<const LogParameter> parameters) {
    if (!Diagnostics() || busy_) return;
    std::string_view text = message;
    // Without parameters the text is not parsed at all: "{{" stays "{{", and runtime messages that
    // contain braces pass unchanged.
    if (!parameters.empty()) {
        std::string fault;
        if (FormatComposite(message, parameters, formatted_, fault)) {
            text = formatted_;
        } else {
            // Before the entry itself, so a listening file reads warning, then message.
            engine::Debug::LogWarning("The log entry \"" + std::string(message) + "\" is written unformatted: " + fault);
        }
    }
    if (!debugFileStream && !switchedOff_) Open();
    // Checked again because Open may have failed, or its first line may have switched the file
    // off.
    if (!debugFileStream) return;
    WriteEntry(text);
}

void ExceptionLogger::LogDebug(std::string_view condition, std::string_view stackTrace, engine::LogType type) {
    if (busy_) return;  // something our own write logged; it reaches the other listeners
    const auto wrapped = [&](std::string_view tag) {
        message_.assign("<").append(tag).append(">");
        message_.append(condition).append("; ").append(stackTrace);
        message_.append("</").append(tag).append(">");
    };
    switch (type) {
        case engine::LogType::Error: wrapped("error"); break;
        case engine::LogType::Warning: wrapped("warning"); break;
        case engine::LogType::Exception: wrapped("exception"); break;
        case engine::LogType::Log:
        case engine::LogType::Debug: message_.assign(condition).append("; ").append(stackTrace); break;
        default: message_.clear(); break;  // asserts carry no text into the file
    }
    // A copy: the entry may log (a failing write), and that message comes back through here.
    const std::string message = message_;
    Log(message, {});
}

// Needs an open writer; both callers make sure of one first.
bool ExceptionLogger::WriteEntry(std::string_view message) {
    line_.assign(timestampFormat.Format(clock())).append(": ").append(message);
    busy_ = true;
    const bool written = debugFileStream->WriteLine(line_) && debugFileStream->Flush();
    busy_ = false;
    // The reason, with the writer's error text, is built before SwitchOff runs and destroys the
    // writer.
    if (!written) SwitchOff("cannot write to " + Quoted(filePath_) + ": " + debugFileStream->error());
    return written;
}

void ExceptionLogger::SwitchOff(const std::string& reason) {
    StopStreams();
    // Set before the error is logged: while listening, that error comes back through LogDebug to
    // Log, which would otherwise try to open the failing file again.
    switchedOff_ = true;
    engine::Debug::LogError("The debug log file is off: " + reason);
}

void ExceptionLogger::StopStreams() {
    if (debugFileStream) {
        debugFileStream->Close();
        debugFileStream.reset();
    }
    if (debugStreamToDispose) {
        debugStreamToDispose->Close();
        debugStreamToDispose.reset();
    }
}

}  // namespace Orbenix::Dev
