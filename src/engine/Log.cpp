/*
 * Carries a message from the Debug functions to standard error. Emit cleans the text and raises it
 * on the shared hook; a StderrLogSink subscribed there filters it by level and hands it to its
 * LogRateLimiter, which calls back into Put for the lines and summaries that pass. Put copies
 * whole lines into a ring buffer and Drain moves them on to the descriptor as far as it accepts
 * them. Time-based summaries and leftover bytes depend on Pump being called regularly, as a quiet
 * log triggers neither. Limiter and sink hold plain unlocked state, so calls must not overlap
 * between threads.
 */
#include "engine/Log.h"

#include "engine/TextLines.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace engine {

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
        case LogType::Debug: return "Debug";
    }
    return "Log";
}

// The three failure kinds break out to the final return, and so does a value outside the enum: an
// unknown kind counts as an error instead of being filtered away.
LogLevel LogLevelOf(LogType type) {
    switch (type) {
        case LogType::Warning: return LogLevel::Warning;
        case LogType::Log: return LogLevel::Info;
        case LogType::Debug: return LogLevel::Debug;
        case LogType::Error:
        case LogType::Assert:
        case LogType::Exception: break;
    }
    return LogLevel::Error;
}

namespace {
// Indexed by the numeric value of LogLevel and searched to get it back, so the order here must
// match the enum.
constexpr const char* kLevelNames[] = {"error", "warning", "info", "debug"};
}

const char* LogLevelName(LogLevel level) { return kLevelNames[static_cast<int>(level)]; }

// The match is exact and case-sensitive: "info" gives Info, while "Info" or an empty name gives
// nullopt.
std::optional<LogLevel> ParseLogLevel(std::string_view name) {
    for (int i = 0; i < 4; ++i) {
        if (name == kLevelNames[i]) return static_cast<LogLevel>(i);
    }
    return std::nullopt;
}

// A function-local static is built on first use, so code running before main can already log or
// subscribe.
Event<std::string_view, std::string_view, LogType>& LogMessageReceived() {
    static Event<std::string_view, std::string_view, LogType> hook;
    return hook;
}

namespace {
// Messages carry text from outside (a device's name, another program's error): whatever it
// holds, every sink gets one printable line of bounded length.
void Emit(std::string_view message, LogType type) {
    // A line that is already short and printable is raised as it stands; only the others pay for
    // building a new string.
    if (message.size() <= kMaxLineBytes && !HasControl(message)) {
        LogMessageReceived().Raise(message, std::string_view{}, type);
        return;
    }
    const std::string line = OneLine(message);
    LogMessageReceived().Raise(line, std::string_view{}, type);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// FNV-1a over the kind and the text, each run of hex digits holding a decimal digit counted as
// one '#': the numbers in a line say which instance, not which problem.
std::uint64_t SourceKey(LogType type, std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
    mix(static_cast<unsigned char>(type));
    std::size_t i = 0;
    while (i < text.size()) {
        // With "bad packet 12", the run "bad" has no decimal digit and is mixed letter by letter,
        // while "12" becomes a single '#', giving the same key as "bad packet 7".
        if (IsHexDigit(text[i])) {
            std::size_t j = i;
            bool number = false;
            while (j < text.size() && IsHexDigit(text[j])) number |= IsDigit(text[j++]);
            if (number) {
                mix('#');
            } else {
                for (std::size_t k = i; k < j; ++k) mix(static_cast<unsigned char>(text[k]));
            }
            i = j;
        } else {
            mix(static_cast<unsigned char>(text[i++]));
        }
    }
    return h;
}

// A steady clock does not jump when the system time is changed, so intervals keep their length.
std::function<double()> SteadyClock() {
    return [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
}
}  // namespace

namespace Debug {
void Log(std::string_view message) { Emit(message, LogType::Log); }
void LogDebug(std::string_view message) { Emit(message, LogType::Debug); }
void LogWarning(std::string_view message) { Emit(message, LogType::Warning); }
void LogError(std::string_view message) { Emit(message, LogType::Error); }
void LogException(std::string_view message) { Emit(message, LogType::Exception); }
void Assert(bool condition, std::string_view message) {
    if (!condition) Emit(message, LogType::Assert);
}
}  // namespace Debug

// ---- rate limiting --------------------------------------------------------------------------

LogRateLimiter::LogRateLimiter(Options options, Writer writer)
    : options_(std::move(options)), writer_(std::move(writer)) {
    if (!options_.clock) options_.clock = SteadyClock();
    // Written as a negation so that NaN is replaced too, along with zero and negative intervals.
    if (!(options_.interval > 0)) options_.interval = 1;
}

// Writes what is owed but leaves held as it is: each caller then resets or reuses the slot, or the
// same count would be reported again.
void LogRateLimiter::Summarise(Source& s, double now) {
    if (s.held > 0) {
        char line[kSampleBytes + 96];
        const int n = std::snprintf(line, sizeof line, "... repeated %llu times in the last %.0f s: %.*s",
                                    static_cast<unsigned long long>(s.held), std::max(0.0, now - s.windowStart),
                                    static_cast<int>(s.sampleSize), s.sample.data());
        // snprintf returns the length it wanted, which can exceed the buffer, so the view is
        // clamped to the characters really stored.
        if (n > 0) writer_(s.type, std::string_view(line, std::min(static_cast<std::size_t>(n), sizeof line - 1)));
    }
}

void LogRateLimiter::TickAt(double now) {
    for (Source& s : sources_) {
        if (!s.used || now - s.windowStart < options_.interval) continue;
        if (s.held == 0) {
            s.used = false;  // a quiet interval: the next line of this source passes again
            continue;
        }
        Summarise(s, now);
        // Still repeating: the next interval holds back every line and sums it up in turn.
        s.windowStart = now;
        // Marks the allowance as used up. With firstLines 5, a burst of 12 lines passes 5 and
        // holds 7; after the summary, a sixth or later line is not let through again until an
        // interval ends with nothing held.
        s.passedInWindow = options_.firstLines;
        s.held = 0;
    }
}

void LogRateLimiter::Tick() { TickAt(options_.clock()); }

void LogRateLimiter::Flush() {
    const double now = options_.clock();
    for (Source& s : sources_) {
        if (!s.used) continue;
        Summarise(s, now);
        s.used = false;
    }
}

void LogRateLimiter::Write(LogType type, std::string_view message) {
    if (type == LogType::Log || type == LogType::Debug) {
        writer_(type, message);
        return;
    }
    const double now = options_.clock();
    // Expired windows are closed before this line is looked up, so it counts towards the new
    // interval and not the one just summed up.
    TickAt(now);
    const std::uint64_t key = SourceKey(type, message);
    Source* source = nullptr;
    // Ends up at a free slot if the scan meets one, otherwise at the used slot with the smallest
    // lastSeen.
    Source* oldest = &sources_[0];
    for (Source& s : sources_) {
        if (s.used && s.key == key && s.type == type) {
            source = &s;
            break;
        }
        if (!s.used) {
            if (oldest->used) oldest = &s;
        } else if (oldest->used && s.lastSeen < oldest->lastSeen) {
            oldest = &s;
        }
    }
    if (!source) {
        // More sources than slots: the one heard least recently makes room, owing nothing.
        if (oldest->used) Summarise(*oldest, now);
        source = oldest;
        source->used = true;
        source->key = key;
        source->type = type;
        source->windowStart = now;
        source->passedInWindow = 0;
        source->held = 0;
        // The message is only a view, so its start is copied. The sample stays that of the slot's
        // first line, and a summary quotes that line's numbers even if later ones differed.
        source->sampleSize = std::min(message.size(), kSampleBytes);
        std::memcpy(source->sample.data(), message.data(), source->sampleSize);
    }
    // Updated for held lines as well, so a source that keeps repeating is not the one pushed out
    // when slots run short.
    source->lastSeen = now;
    if (source->passedInWindow < options_.firstLines) {
        ++source->passedInWindow;
        writer_(type, message);
    } else {
        ++source->held;
    }
}

// ---- standard error ---------------------------------------------------------------------------

StderrLogSink::StderrLogSink() : StderrLogSink(Options{}) {}

StderrLogSink::StderrLogSink(Options options)
    : fd_(options.fd),
      level_(options.level),
      limiter_(std::move(options.limits), [this](LogType type, std::string_view message) { Put(type, message); }) {
    // The minimum keeps the ring's modulo arithmetic away from a zero size and leaves room for the
    // notice about dropped lines.
    buffer_.resize(std::max<std::size_t>(options.bufferBytes, 256));
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            // A fresh opening of the same pipe or terminal, so that non-blocking is ours alone and
            // not forced on the shell or the other programs that share the descriptor.
            char self[32];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
            const int own = ::open(self, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (own >= 0) {
                fd_ = own;
                ownFd_ = true;
            }
        } else if (S_ISSOCK(st.st_mode)) {
            // Sockets get their non-blocking behaviour per call, through the flags Drain passes to
            // send.
            isSocket_ = true;
        }
    }
    // Subscribing comes last, once the descriptor and buffer are ready to take a line.
    subscription_ = LogMessageReceived().Connect(
        [this](std::string_view message, std::string_view, LogType type) {
            // Levels count upwards from Error, so at Warning (1) an Info line (2) stops here,
            // before it reaches the limiter. The level is read per message, so SetLevel takes
            // effect from the next one.
            if (LogLevelOf(type) <= level_) limiter_.Write(type, message);
        });
}

StderrLogSink::~StderrLogSink() {
    // Unsubscribe first so no new lines arrive, then flush, which puts the owed summaries into the
    // buffer for the loop below. That loop waits at most 20 times 10 ms, about 0.2 s.
    subscription_.Reset();
    limiter_.Flush();
    // A little patience for the last lines (the reason a run ended is often among them), but a
    // reader that has gone for good cannot hold up the exit.
    for (int wait = 0; wait < 20 && size_ > 0; ++wait) {
        Drain();
        if (size_ == 0) break;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    Drain();
    if (ownFd_) ::close(fd_);
}

void StderrLogSink::Pump() {
    limiter_.Tick();
    Drain();
}

void StderrLogSink::Put(LogType type, std::string_view message) {
    const char* name = LogTypeName(type);
    // Kind, ": ", message and newline: "Error: disk full" needs 5 + 2 + 9 + 1 = 17 bytes. The size
    // is checked up front so that a line goes in whole or not at all.
    const std::size_t need = std::strlen(name) + 2 + message.size() + 1;
    Drain();
    if (dropped_ > 0) {
        char notice[96];
        const int n = std::snprintf(notice, sizeof notice,
                                    "Warning: %llu log line(s) dropped: standard error is not keeping up\n",
                                    static_cast<unsigned long long>(dropped_));
        // The notice goes in only if the current line fits behind it, so it stands exactly where
        // the gap was.
        if (n > 0 && buffer_.size() - size_ >= static_cast<std::size_t>(n) + need) {
            Append(std::string_view(notice, static_cast<std::size_t>(n)));
            dropped_ = 0;
        }
    }
    // While a notice is still owed, even a line that would fit is dropped, since writing it would
    // hide the gap before it.
    if (dropped_ > 0 || buffer_.size() - size_ < need) {
        ++dropped_;
        ++droppedTotal_;
        return;
    }
    Append(name);
    Append(": ");
    Append(message);
    Append("\n");
    Drain();
}

// Does not check for space; Put must have done so, or unread bytes would be overwritten. Text may
// wrap: with a capacity of 256 and the tail at 250, ten bytes are copied as six at the end and
// four at the start.
void StderrLogSink::Append(std::string_view text) {
    const std::size_t cap = buffer_.size();
    std::size_t tail = (head_ + size_) % cap;
    while (!text.empty()) {
        const std::size_t run = std::min(text.size(), cap - tail);
        std::memcpy(buffer_.data() + tail, text.data(), run);
        text.remove_prefix(run);
        size_ += run;
        tail = (tail + run) % cap;
    }
}

void StderrLogSink::Drain() {
    const std::size_t cap = buffer_.size();
    while (size_ > 0) {
        // Only the stretch up to the buffer's end is contiguous; a wrapped remainder goes out on
        // the next turn of the loop.
        std::size_t run = std::min(size_, cap - head_);
        ssize_t n;
        if (isSocket_) {
            n = ::send(fd_, buffer_.data() + head_, run, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            if (!ownFd_) {
                // Not ours to make non-blocking: write only what the descriptor takes at once.
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) return;
                // A pipe that polls as writable may still block on a larger write, so each poll is
                // followed by a small one.
                run = std::min<std::size_t>(run, PIPE_BUF);
            }
            n = ::write(fd_, buffer_.data() + head_, run);
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            // The reader is full for now: the bytes stay in the ring for the next Drain.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            // Standard error is gone (closed, full disk): nothing we can do but not hold the lines.
            head_ = 0;
            size_ = 0;
            return;
        }
        // A write may take fewer bytes than offered, so the head moves by what was accepted and
        // the rest is tried again.
        head_ = (head_ + static_cast<std::size_t>(n)) % cap;
        size_ -= static_cast<std::size_t>(n);
    }
}

}  // namespace engine
