#pragma once
// The runtime log. Every message goes to the log-message hook; sinks (stderr, a file, an
// on-screen panel) subscribe to it.

#include <string>
#include <string_view>

#include "engine/Event.h"

namespace engine {

enum class LogType { Error, Assert, Warning, Log, Exception };

const char* LogTypeName(LogType type);  // "Error", "Assert", "Warning", "Log", "Exception"

namespace Debug {
void Log(std::string_view message);           // an ordinary message
void LogWarning(std::string_view message);    // something unexpected that the code handled
void LogError(std::string_view message);      // an operation failed and was abandoned
void LogException(std::string_view message);  // a caught exception, by its description
void Assert(bool condition, std::string_view message);  // logs as an assert when condition is false
}  // namespace Debug

// The log-message hook: (message, stack-trace text, kind), raised for every message in order.
Event<std::string_view, std::string_view, LogType>& LogMessageReceived();

// Writes every message to standard error as "<kind>: <message>" while it is alive.
class StderrLogSink {
public:
    StderrLogSink();
    StderrLogSink(const StderrLogSink&) = delete;
    StderrLogSink& operator=(const StderrLogSink&) = delete;

private:
    Subscription subscription_;
};

}  // namespace engine
