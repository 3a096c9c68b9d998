/*
 * Splits the bytes read from a descriptor into lines, passes them to the caller's answerer and
 * queues the answers for writing back. Both channels do their work in TakeLines, which has to be
 * called again and again: it runs LineEnd::Serve, which reads, answers and then flushes. Half-read
 * lines and unsent answers stay in the LineEnd between calls. A false from Serve ends that source.
 */
#include "platform/control/ControlEndpoints.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "engine/Log.h"
#include "engine/TextLines.h"
#include "platform/radio/loopback/DongleDirectory.h"

namespace platform::control {
namespace {

namespace loopback = platform::radio::loopback;

constexpr std::size_t kReadPerFrame = 64 * 1024;  // from one end each frame: a flood cannot hold a frame up
constexpr std::size_t kMaxPending = 1024 * 1024;  // answers nobody reads: the end is dropped

}  // namespace

bool LineEnd::Serve(const engine::ControlChannel::Answerer& answer) {
    char buffer[4096];
    std::size_t taken = 0;
    // The limit is tested before each read, so after short reads a call can pass it by up to 4095
    // bytes. The rest waits in the descriptor for the next call.
    while (taken < kReadPerFrame) {
        const ssize_t n = ::read(in_, buffer, sizeof buffer);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            engine::Debug::LogWarning("Control: reading " + who_ + " failed: " + std::strerror(errno));
            return false;
        }
        taken += static_cast<std::size_t>(n);
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c != '\n') {
                if (dropping_) continue;
                // A line of exactly 4096 bytes still fits; byte 4097 queues the one error, and
                // what follows is skipped up to the newline.
                if (line_.size() == kMaxLine) {
                    dropping_ = true;
                    line_.clear();
                    pending_ += "error: a line of more than " + std::to_string(kMaxLine) + " bytes\n";
                    continue;
                }
                line_ += c;
                continue;
            }
            if (!dropping_) {
                if (!line_.empty() && line_.back() == '\r') line_.pop_back();
                pending_ += answer(line_);
                pending_ += '\n';
            }
            dropping_ = false;
            line_.clear();
        }
    }
    return Flush();
}

bool LineEnd::Flush() {
    while (!pending_.empty()) {
        const ssize_t n = ::write(out_, pending_.data(), pending_.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            engine::Debug::LogWarning("Control: answering " + who_ + " failed: " + std::strerror(errno));
            return false;
        }
        // A write may take only part of the text; the unsent tail stays in front, so answers keep
        // their order.
        pending_.erase(0, static_cast<std::size_t>(n));
    }
    if (pending_.size() > kMaxPending) {
        engine::Debug::LogWarning("Control: " + who_ + " reads none of its answers; it is let go");
        return false;
    }
    return true;
}

std::unique_ptr<SocketControl> SocketControl::Open(const std::string& path, std::string& error) {
    const int fd = loopback::ListenAt(path, error);
    if (fd < 0) return nullptr;
    engine::Debug::Log("Control: commands are taken on " + path);
    // The constructor is private, which make_unique cannot reach.
    return std::unique_ptr<SocketControl>(new SocketControl(fd, path));
}

SocketControl::~SocketControl() {
    // LineEnd closes nothing itself. A client's in and out are the same descriptor, so one close
    // is enough.
    for (const auto& c : clients_) ::close(c->in());
    ::close(listener_);
    ::unlink(path_.c_str());
}

void SocketControl::Accept() {
    for (int fd = loopback::AcceptFrom(listener_); fd >= 0; fd = loopback::AcceptFrom(listener_)) {
        std::string why;
        if (!loopback::PeerIsSameUser(fd, why)) {
            engine::Debug::LogWarning("Control: a program was turned away: " + why);
            ::close(fd);
            continue;
        }
        const std::string who = "program " + std::to_string(++accepted_) + " on " + path_;
        engine::Debug::Log("Control: " + who + " connected");
        clients_.push_back(std::make_unique<LineEnd>(fd, fd, who));
    }
}

void SocketControl::TakeLines(const Answerer& answer) {
    Accept();
    for (std::size_t i = 0; i < clients_.size();) {
        if (clients_[i]->Serve(answer)) {
            ++i;
            continue;
        }
        // The index stays put here, because erase moves the next client into this slot.
        engine::Debug::Log("Control: a program on " + path_ + " hung up");
        ::close(clients_[i]->in());
        clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

StreamControl::StreamControl(int in, int out) : end_(in, out, "standard input") {
    const int flags = ::fcntl(in, F_GETFL);
    // Serve reads until nothing is left; on a blocking descriptor that last read would hold up the
    // frame.
    if (flags >= 0) ::fcntl(in, F_SETFL, flags | O_NONBLOCK);
}

void StreamControl::TakeLines(const Answerer& answer) {
    if (!open_) return;
    if (end_.Serve(answer)) return;
    // At the end of input Serve returns before its own flush, so answers to the last lines may
    // still be waiting.
    end_.Flush();
    open_ = false;
    engine::Debug::Log("Control: standard input ended; the face goes on without it");
}

}  // namespace platform::control
