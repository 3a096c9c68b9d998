#pragma once
// The development log file: "Debug/debug.txt" under the app's data directory, one line per
// entry, "<UTC date and time>: <message>", each line flushed as it is written. Development
// builds and the development host only; elsewhere it writes and makes nothing.
//
// The file is opened by the first entry (or by StartDebugging from a control) and closed when
// the app loses focus, quits, or the component goes away. Opening it within the first 10 s of
// the run starts it afresh with "Debug started."; a later opening keeps what is there and adds
// "<warning>App was restarted.</warning>" first, so the lines of one run stay together.
//
// While it listens (listenToRuntimeLog, in development builds) every runtime log message
// becomes an entry, in the forms of LogDebug.
//
// A folder or file that cannot be made, opened or written switches the file off for the rest of
// the run, after one error line in the runtime log says why; the app goes on without it.
// StartDebugging tries again.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dev/CompositeFormat.h"
#include "dev/Timestamp.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/FileOutput.h"
#include "engine/Log.h"

namespace Orbenix::Dev {

class ExceptionLogger : public engine::Component {
public:
    static constexpr std::string_view kDirectory = "Debug";          // under the data directory
    static constexpr std::string_view kFile = "Debug/debug.txt";     // under the data directory
    static constexpr float kFreshStartSeconds = 10;                  // below: the file starts afresh

    // Layout: write every runtime log message to the file (development builds).
    bool listenToRuntimeLog = true;
    // The current UTC time; tests fix it.
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
    // The form of each line's date and time; the user's locale unless a test picks one.
    TimestampFormat timestampFormat;

    ExceptionLogger() = default;
    ExceptionLogger(const ExceptionLogger&) = delete;
    ExceptionLogger& operator=(const ExceptionLogger&) = delete;

    // Opens the file (closing it first if open) and writes its first line. Also for a control.
    void StartDebugging();
    // Writes timestamp + ": " + message, with message's placeholders filled from parameters when
    // there are any. Placeholders that do not fit the parameters leave the message as it is, with
    // a warning in the runtime log.
    void Log(std::string_view message, std::span<const LogParameter> parameters);
    void Log(std::string_view message, std::initializer_list<LogParameter> parameters = {}) {
        Log(message, std::span<const LogParameter>(parameters.begin(), parameters.size()));
    }
    // An entry for one runtime log message: "<error>condition; stackTrace</error>", likewise
    // <warning> and <exception>, plain messages as "condition; stackTrace", asserts (and any
    // other kind) as an empty message.
    void LogDebug(std::string_view condition, std::string_view stackTrace, engine::LogType type);
    void StopStreams();  // closes the file

    bool isOpen() const { return debugFileStream != nullptr; }
    bool isSwitchedOff() const { return switchedOff_; }  // after a failure, until StartDebugging

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override { StopStreams(); }
    void OnDestroy() override { StopStreams(); }

private:
    void Open();
    bool WriteEntry(std::string_view message);       // false: the file was switched off
    void SwitchOff(const std::string& reason);

    std::unique_ptr<engine::FileStream> debugStreamToDispose;
    std::unique_ptr<engine::StreamWriter> debugFileStream;
    std::string filePath_;
    std::string line_, formatted_, message_;         // kept so steady logging does not allocate
    engine::Subscription runtimeLog_;
    bool switchedOff_ = false;
    bool busy_ = false;                              // inside a write: what it logs is not written
};

}  // namespace Orbenix::Dev
