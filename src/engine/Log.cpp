#include "engine/Log.h"

#include <cstdio>

namespace engine {

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

Event<std::string_view, std::string_view, LogType>& LogMessageReceived() {
    static Event<std::string_view, std::string_view, LogType> hook;
    return hook;
}

namespace {
void Emit(std::string_view message, LogType type) { LogMessageReceived().Raise(message, std::string_view{}, type); }
}  // namespace

namespace Debug {
void Log(std::string_view message) { Emit(message, LogType::Log); }
void LogWarning(std::string_view message) { Emit(message, LogType::Warning); }
void LogError(std::string_view message) { Emit(message, LogType::Error); }
void LogException(std::string_view message) { Emit(message, LogType::Exception); }
void Assert(bool condition, std::string_view message) {
    if (!condition) Emit(message, LogType::Assert);
}
}  // namespace Debug

StderrLogSink::StderrLogSink()
    : subscription_(LogMessageReceived().Connect([](std::string_view message, std::string_view, LogType type) {
          std::fprintf(stderr, "%s: %.*s\n", LogTypeName(type), static_cast<int>(message.size()), message.data());
      })) {}

}  // namespace engine
