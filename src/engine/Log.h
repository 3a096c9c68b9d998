#pragma once
// The runtime log. Every message goes to the log-message hook; sinks (stderr, a file, an
// on-screen panel) subscribe to it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Event.h"

namespace engine {

enum class LogType { Error, Assert, Warning, Log, Exception, Debug };

const char* LogTypeName(LogType type);  // "Error", "Assert", "Warning", "Log", "Exception", "Debug"

// How much of the log a reader wants, least first: each level shows its own lines and those above.
enum class LogLevel { Error, Warning, Info, Debug };

LogLevel LogLevelOf(LogType type);  // errors, asserts and exceptions: Error; Log: Info
const char* LogLevelName(LogLevel level);  // "error", "warning", "info", "debug"
std::optional<LogLevel> ParseLogLevel(std::string_view name);  // the names above

namespace Debug {
void Log(std::string_view message);           // an ordinary message, an event a user cares about
void LogDebug(std::string_view message);      // detail for someone chasing a problem
void LogWarning(std::string_view message);    // something unexpected that the code handled
void LogError(std::string_view message);      // an operation failed and was abandoned
void LogException(std::string_view message);  // a caught exception, by its description
void Assert(bool condition, std::string_view message);  // logs as an assert when condition is false
}  // namespace Debug

// The log-message hook: (message, stack-trace text, kind), raised for every message in order.
Event<std::string_view, std::string_view, LogType>& LogMessageReceived();

// Holds back repeats of one kind of problem line so that a peer sending garbage without end
// cannot flood the log: of the lines from one source, the first firstLines pass, the rest are
// counted and summed up once per interval as "... repeated K times in the last S s: <line>".
// A source is the line's kind and text with every number (and hex byte) in it treated as one,
// so "packet 7 too short" and "packet 8 too short" are the same source. A source quiet for a
// whole interval starts afresh. Plain Log and Debug lines are never held back. Works in fixed memory and
// allocates nothing per line.
class LogRateLimiter {
public:
    struct Options {
        std::size_t firstLines = 5;
        double interval = 10.0;           // seconds
        std::function<double()> clock;    // seconds; a steady wall clock by default
    };
    // Where the lines that pass and the summaries go.
    using Writer = std::function<void(LogType, std::string_view)>;

    LogRateLimiter(Options options, Writer writer);

    void Write(LogType type, std::string_view message);  // passes it to the writer or counts it
    void Tick();           // writes the summaries of intervals that are over
    void Flush();          // writes every summary still owed, whatever the interval

private:
    static constexpr std::size_t kSources = 64;
    static constexpr std::size_t kSampleBytes = 160;  // how much of a held-back line its summary quotes
    struct Source {
        bool used = false;
        std::uint64_t key = 0;
        LogType type = LogType::Error;
        double windowStart = 0, lastSeen = 0;
        std::size_t passedInWindow = 0;
        std::uint64_t held = 0;
        std::size_t sampleSize = 0;
        std::array<char, kSampleBytes> sample{};
    };
    void Summarise(Source& s, double now);
    void TickAt(double now);

    Options options_;
    Writer writer_;
    std::array<Source, kSources> sources_{};
};

// Writes every message at or above its level (info unless told) to standard error as
// "<kind>: <message>" while it is alive, through a rate limiter. A standard error that does not keep up (a pipe nobody reads, a stopped terminal)
// never blocks the caller: lines wait in a fixed buffer, and when that is full they are dropped
// and counted, and a line says how many once there is room again.
class StderrLogSink {
public:
    struct Options {
        int fd = 2;
        std::size_t bufferBytes = 64 * 1024;
        LogRateLimiter::Options limits;
        LogLevel level = LogLevel::Info;
    };

    StderrLogSink();
    explicit StderrLogSink(Options options);
    ~StderrLogSink();  // waits a moment for what is buffered, then lets it go
    StderrLogSink(const StderrLogSink&) = delete;
    StderrLogSink& operator=(const StderrLogSink&) = delete;

    // Writes what is buffered and summaries that are due; cheap, and worth calling once a frame.
    void Pump();
    std::uint64_t droppedLines() const { return droppedTotal_; }
    void SetLevel(LogLevel level) { level_ = level; }  // lines below it are not written
    LogLevel level() const { return level_; }

private:
    void Put(LogType type, std::string_view message);
    void Append(std::string_view text);
    void Drain();

    int fd_ = -1;
    bool ownFd_ = false;     // fd_ is our own non-blocking opening of the caller's descriptor
    bool isSocket_ = false;
    LogLevel level_ = LogLevel::Info;
    std::string buffer_;     // a ring, sized once
    std::size_t head_ = 0, size_ = 0;
    std::uint64_t dropped_ = 0, droppedTotal_ = 0;
    LogRateLimiter limiter_;
    Subscription subscription_;
};

}  // namespace engine
