#include "engine/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/TextLines.h"

namespace {

using engine::LogRateLimiter;
using engine::LogType;

struct Limited {
    double now = 0;
    std::vector<std::string> lines;
    LogRateLimiter limiter{LogRateLimiter::Options{3, 10.0, [this] { return now; }},
                           [this](LogType type, std::string_view text) {
                               lines.push_back(std::string(engine::LogTypeName(type)) + ": " + std::string(text));
                           }};
};

// A hostile peer sends the same bad packet, numbered, without end: a few lines and then one
// summary per interval, not one line per packet.
TEST(LogRateLimiter, RepeatsOfOneSourcePassThenAreSummedUpOncePerInterval) {
    Limited l;
    for (int i = 0; i < 1000; ++i) {
        l.now = i * 0.005;  // five seconds of packets
        l.limiter.Write(LogType::Error, "packet " + std::to_string(i) + " is too short (0x" + std::to_string(i % 10) + "A)");
    }
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[2], "Error: packet 2 is too short (0x2A)");

    l.now = 10.0;
    l.limiter.Tick();
    ASSERT_EQ(l.lines.size(), 4u);
    EXPECT_EQ(l.lines[3], "Error: ... repeated 997 times in the last 10 s: packet 0 is too short (0x0A)");

    // Still repeating: the next interval passes nothing and sums it up in turn.
    l.now = 15.0;
    l.limiter.Write(LogType::Error, "packet 5000 is too short (0x1A)");
    l.now = 20.0;
    l.limiter.Tick();
    ASSERT_EQ(l.lines.size(), 5u);
    EXPECT_EQ(l.lines[4], "Error: ... repeated 1 times in the last 10 s: packet 0 is too short (0x0A)");

    // A quiet interval ends it: the next occurrence is news again.
    l.now = 31.0;
    l.limiter.Tick();
    l.limiter.Write(LogType::Error, "packet 6000 is too short (0x1A)");
    EXPECT_EQ(l.lines.back(), "Error: packet 6000 is too short (0x1A)");
}

TEST(LogRateLimiter, SourcesAreCountedApartAndPlainLogLinesAreNeverHeldBack) {
    Limited l;
    for (int i = 0; i < 10; ++i) {
        l.limiter.Write(LogType::Warning, "a foreign listener at /run/x.sock");
        l.limiter.Write(LogType::Error, "a foreign listener at /run/x.sock");  // another kind, another source
        l.limiter.Write(LogType::Warning, "not an advertisement");
        l.limiter.Write(LogType::Log, "frame");
    }
    EXPECT_EQ(std::count(l.lines.begin(), l.lines.end(), "Warning: a foreign listener at /run/x.sock"), 3);
    EXPECT_EQ(std::count(l.lines.begin(), l.lines.end(), "Error: a foreign listener at /run/x.sock"), 3);
    EXPECT_EQ(std::count(l.lines.begin(), l.lines.end(), "Warning: not an advertisement"), 3);
    EXPECT_EQ(std::count(l.lines.begin(), l.lines.end(), "Log: frame"), 10);

    // What is still owed is written when asked, as at exit.
    l.lines.clear();
    l.limiter.Flush();
    EXPECT_EQ(std::count(l.lines.begin(), l.lines.end(),
                         "Warning: ... repeated 7 times in the last 0 s: not an advertisement"), 1);

    // More sources than the limiter holds: each still gets its first lines.
    l.lines.clear();
    for (int i = 0; i < 200; ++i) {
        l.limiter.Write(LogType::Error, "source " + std::string(1, static_cast<char>('A' + i % 26)) + std::string(static_cast<std::size_t>(i / 26), 'x'));
    }
    EXPECT_EQ(l.lines.size(), 200u);
}

// A pipe that nobody reads stands for a stopped terminal or a stuck log collector.
TEST(StderrLogSink, AStderrThatDoesNotKeepUpNeverBlocksAndTheLossIsCounted) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "emscripten's pipe never fills, so nothing pushes back on the sink";
#endif
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    {
        engine::StderrLogSink sink(engine::StderrLogSink::Options{pipe[1], 4096, {}});
        for (int i = 0; i < 100000; ++i) engine::Debug::Log("line " + std::to_string(i));  // returns at all: the test
        EXPECT_GT(sink.droppedLines(), 0u);

        std::string got;
        char buffer[65536];
        ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(got.rfind("Log: line 0\nLog: line 1\n", 0), 0u) << "the first lines arrive whole and in order";

        engine::Debug::Log("after the reader caught up");
        got.clear();
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
        const std::string tail = "Warning: " + std::to_string(sink.droppedLines()) +
                                 " log line(s) dropped: standard error is not keeping up\nLog: after the reader caught up\n";
        ASSERT_GE(got.size(), tail.size());
        EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// Each level shows its own lines and the ones above it; --quiet is the error level.
TEST(StderrLogSink, ALevelShowsItsOwnLinesAndThoseAboveIt) {
    using engine::LogLevel;
    struct Case {
        LogLevel level;
        const char* shown;
    };
    const Case cases[] = {
        {LogLevel::Error, "Error: e\nAssert: a\nException: x\n"},
        {LogLevel::Warning, "Error: e\nAssert: a\nWarning: w\nException: x\n"},
        {LogLevel::Info, "Error: e\nAssert: a\nWarning: w\nLog: i\nException: x\n"},
        {LogLevel::Debug, "Error: e\nAssert: a\nWarning: w\nLog: i\nException: x\nDebug: d\n"},
    };
    for (const Case& c : cases) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        {
            engine::StderrLogSink sink(engine::StderrLogSink::Options{pipe[1], 4096, {}, c.level});
            engine::Debug::LogError("e");
            engine::Debug::Assert(false, "a");
            engine::Debug::LogWarning("w");
            engine::Debug::Log("i");
            engine::Debug::LogException("x");
            engine::Debug::LogDebug("d");
        }
        std::string got;
        char buffer[4096];
        ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(got, c.shown) << engine::LogLevelName(c.level);
        ::close(pipe[0]);
        ::close(pipe[1]);
    }
}

// Device names and other programs' error texts end up in messages: each reaches the sinks as
// one printable line of bounded size, whatever it holds.
TEST(Log, AMessageReachesEverySinkAsOnePrintableLine) {
    std::vector<std::string> seen;
    const auto subscription = engine::LogMessageReceived().Connect(
        [&](std::string_view message, std::string_view, LogType) { seen.emplace_back(message); });
    engine::Debug::LogWarning(std::string("IIO device 'acc\x1B[2J\nError: forged\0tail'", 39));
    engine::Debug::LogError("bluetoothd: " + std::string(3'000'000, 'x'));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "IIO device 'acc\\x1B[2J\\nError: forged\\x00tail'");
    EXPECT_LE(seen[1].size(), engine::kMaxLineBytes + 40);
    EXPECT_TRUE(seen[1].ends_with("... (3000012 bytes in all)")) << seen[1].substr(seen[1].size() - 40);
}

TEST(LogLevel, NamesReadBackAndNothingElseIsALevel) {
    for (engine::LogLevel level : {engine::LogLevel::Error, engine::LogLevel::Warning, engine::LogLevel::Info, engine::LogLevel::Debug}) {
        EXPECT_EQ(engine::ParseLogLevel(engine::LogLevelName(level)), level);
    }
    for (const char* bad : {"", "Info", "verbose", "info "}) EXPECT_FALSE(engine::ParseLogLevel(bad)) << bad;
}

}  // namespace
