#include "platform/radio/record/SessionRecorder.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include "engine/Log.h"
#include "platform/radio/Scenario.h"

namespace platform::radio {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Appends "HH HH .." to out at pos; returns the new position.
std::size_t PutHex(std::span<char> out, std::size_t pos, std::span<const std::uint8_t> bytes,
                   std::span<const bool> wild) {
    // Room for a space and two characters is required before a byte is begun, so a long packet is
    // cut between bytes. The text has no terminating zero; the returned position is its end. A
    // wild shorter than bytes hides nothing beyond its own length: 0A FF with the second marked
    // gives "0A ..".
    for (std::size_t i = 0; i < bytes.size() && pos + 3 <= out.size(); ++i) {
        if (i > 0) out[pos++] = ' ';
        if (i < wild.size() && wild[i]) {
            out[pos++] = '.';
            out[pos++] = '.';
        } else {
            out[pos++] = kHex[bytes[i] >> 4];
            out[pos++] = kHex[bytes[i] & 0xF];
        }
    }
    return pos;
}

// Names and addresses come from the radio: written so that they read back as they were.
std::string ValueText(std::string_view s, bool oneWord) {
    return s.empty() ? std::string("_") : ScenarioValueText(s, oneWord);
}

// Pseudo file systems whose regular files are the kernel's settings and state, by the magic
// numbers statfs gives them (proc, sysfs, debugfs, tracefs, securityfs, cgroup v1 and v2,
// configfs, efivarfs, bpf).
bool IsKernelFileSystem(std::uint32_t type) {
    constexpr std::uint32_t kKernel[] = {0x9FA0,     0x62656572, 0x64626720, 0x74726163, 0x73636673,
                                         0x27E0EB,   0x63677270, 0x62656570, 0xDE5E81E4, 0xCAFE4A11};
    return std::find(std::begin(kKernel), std::end(kKernel), type) != std::end(kKernel);
}

}  // namespace

SessionRecorder::SessionRecorder(Options options) : options_(std::move(options)) {}

SessionRecorder::~SessionRecorder() {
    if (state_ == State::Recording) Ended();
    if (fd_ >= 0) ::close(fd_);
}

bool SessionRecorder::Open(std::string& error) {
    const auto refuse = [&](std::string_view why) {
        error = "cannot record to '" + options_.path + "': " + std::string(why);
        return false;
    };
    // A FIFO or a device at the path must not block the app or receive the session. The file is
    // emptied only once it is known to be ours to write.
    const int fd = ::open(options_.path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return refuse(std::strerror(errno));
    const auto refuseAndClose = [&](std::string_view why) {
        ::close(fd);
        return refuse(why);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuseAndClose("not a regular file");
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && IsKernelFileSystem(static_cast<std::uint32_t>(fs.f_type))) return refuseAndClose("a file of the kernel's, not a recording's");
    for (const auto& [what, path] : options_.inputs) {
        struct stat input {};
        if (::stat(path.c_str(), &input) == 0 && input.st_dev == st.st_dev && input.st_ino == st.st_ino) {
            return refuseAndClose("it is the " + what);
        }
    }
    if (::ftruncate(fd, 0) != 0) return refuseAndClose(std::strerror(errno));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    state_ = State::Ready;
    return true;
}

void SessionRecorder::Connecting() {
    if (state_ == State::Ready) connectingWrites_.clear();
}

void SessionRecorder::Subscribed(std::string_view address, std::string_view name, double now) {
    if (state_ != State::Ready) return;
    state_ = State::Recording;
    start_ = now;
    char when[64] = "an unknown time";
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&t, &utc)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
    bool ok = Line("# A session recorded by zelto-face " + options_.appVersion + " on " + when + ", radio " +
                         options_.radio + (options_.exact ? ", every byte exact" : "")) &&
                    Line(options_.exact ? "# Answers are exact, location included."
                                        : "# Device readings and location in the answers are written as \"..\".") &&
                    Line("name " + ValueText(name, false)) && Line("device " + ValueText(address, true));
    for (const auto& bytes : connectingWrites_) {
        if (!ok) break;
        Wrote(bytes);
        ok = recording();
    }
    connectingWrites_.clear();
    if (ok) engine::Debug::Log("Recording the session to " + options_.path);
}

void SessionRecorder::Notified(std::span<const std::uint8_t> bytes, double now) {
    if (state_ != State::Recording) return;
    // The previous notification is settled first. That may write a line and hit the size limit,
    // hence the second look at the state.
    CloseStep();
    if (state_ != State::Recording) return;
    const std::span<const std::uint8_t> kept = bytes.first(std::min(bytes.size(), kMaxPacket));
    // Kept for Wrote, which hands it to the reading mask when the answer comes, after the caller's
    // bytes may be gone.
    std::copy(kept.begin(), kept.end(), request_.begin());
    requestSize_ = kept.size();
    // Time counts from the subscription and is not negative: with start_ at 10 and now at 12.5 the
    // line begins "at 2.500 notify", and a clock that went back gives 0.000.
    const double at = now - start_ < 0 ? 0 : now - start_;
    int pos = std::snprintf(line_.data(), line_.size(), "at %.3f notify ", at);
    if (pos < 0) pos = 0;
    const std::size_t end = PutHex(line_, static_cast<std::size_t>(pos), kept, {});
    inStep_ = true;
    answered_ = false;
    Line(std::string_view(line_.data(), end));
}

void SessionRecorder::Wrote(std::span<const std::uint8_t> bytes) {
    // Before the subscription there is no header yet, so packets are copied and held. Once the
    // list is full, further ones fall through to the next test and are dropped.
    if (state_ == State::Ready && connectingWrites_.size() < kMaxConnectingWrites) {
        connectingWrites_.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kMaxPacket)));
        return;
    }
    if (state_ != State::Recording) return;
    const std::span<const std::uint8_t> kept = bytes.first(std::min(bytes.size(), kMaxPacket));
    // The array is reused, so marks from an earlier answer must go before the mask function sets
    // new ones.
    std::fill(wild_.begin(), wild_.end(), false);
    if (!options_.exact && options_.readingMask && inStep_) {
        options_.readingMask(std::span<const std::uint8_t>(request_.data(), requestSize_), kept,
                             std::span<bool>(wild_.data(), kept.size()));
    }
    constexpr std::string_view kExpect = "expect ";
    std::copy(kExpect.begin(), kExpect.end(), line_.begin());
    const std::size_t end = PutHex(line_, kExpect.size(), kept, std::span<const bool>(wild_.data(), kept.size()));
    // Stops CloseStep from adding "expect nothing". Several writes after one notification give
    // several expect lines in the same step.
    answered_ = true;
    Line(std::string_view(line_.data(), end));
}

void SessionRecorder::Ended() {
    if (state_ != State::Recording) return;
    CloseStep();
    if (state_ != State::Recording) return;
    state_ = State::Done;
    engine::Debug::Log("Recorded the session to " + options_.path);
}

void SessionRecorder::CloseStep() {
    // Silence is recorded too: a notification with no write before the next one, or before the
    // end, gets this line.
    if (inStep_ && !answered_) Line("expect nothing");
    inStep_ = false;
}

bool SessionRecorder::Line(std::string_view text) {
    if (state_ != State::Recording) return false;
    if (written_ + text.size() + 1 > options_.maxBytes) {
        Stop("it reached its size limit of " + std::to_string(options_.maxBytes) + " bytes");
        return false;
    }
    // Each line goes to the system as it is made, so a crash or a kill keeps every complete one.
    char newline = '\n';
    iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {&newline, 1}};
    std::size_t left = text.size() + 1;
    while (left > 0) {
        const ssize_t n = ::writev(fd_, parts, 2);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int failure = n < 0 ? errno : ENOSPC;
            // Half a line would replay as a fault the face never made.
            if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
                Stop(std::string("writing failed: ") + std::strerror(failure) + ", and its last line stays cut: " +
                     std::strerror(errno));
            } else {
                Stop(std::string("writing failed: ") + std::strerror(failure));
            }
            return false;
        }
        auto done = static_cast<std::size_t>(n);
        left -= done;
        for (auto& part : parts) {
            const std::size_t taken = std::min(part.iov_len, done);
            part.iov_base = static_cast<char*>(part.iov_base) + taken;
            part.iov_len -= taken;
            done -= taken;
        }
    }
    written_ += text.size() + 1;
    return true;
}

void SessionRecorder::Stop(std::string_view why) {
    state_ = State::Stopped;
    engine::Debug::LogError("Recording stopped: " + options_.path + ": " + std::string(why));
}

}  // namespace platform::radio
