/*
 * Buffers both directions of one socket and cuts the incoming bytes into length-prefixed frames.
 * Receive fills the input window, Peek shows the frame at its front and Pop drops it; Send and
 * SendRaw only append to the output, which Flush writes. Receive may move the buffered bytes, so a
 * span from Peek must not be used after it.
 */
#include "platform/radio/loopback/FrameLink.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::radio::loopback {

FrameLink::FrameLink(int fd) : fd_(fd), in_(kInBuffer) {}

FrameLink::~FrameLink() { Close(); }

void FrameLink::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FrameLink::Receive(std::string& error) {
    if (fd_ < 0) return false;
    if (peerClosed_) return false;
    // Keep the unread bytes at the front so a whole frame always has room.
    if (inStart_ > 0 && (inEnd_ == in_.size() || inStart_ > in_.size() / 2)) {
        // With 64 KiB, a window from 40000 to 50000 starts past the middle, so its 10000 bytes
        // move to 0.
        std::memmove(in_.data(), in_.data() + inStart_, inEnd_ - inStart_);
        inEnd_ -= inStart_;
        inStart_ = 0;
    }
    while (inEnd_ < in_.size()) {
        const ssize_t n = ::recv(fd_, in_.data() + inEnd_, in_.size() - inEnd_, MSG_DONTWAIT);
        if (n > 0) {
            inEnd_ += static_cast<std::size_t>(n);
            continue;
        }
        // The space asked for is not zero here, so 0 means the peer closed. Error stays empty, and
        // frames already buffered can still be read.
        if (n == 0) {
            peerClosed_ = true;
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        error = std::string("receive: ") + std::strerror(errno);
        peerClosed_ = true;
        return false;
    }
    return true;
}

std::optional<std::span<const std::uint8_t>> FrameLink::Peek(std::string& error) {
    if (broken_) return std::nullopt;
    const std::size_t have = inEnd_ - inStart_;
    if (have < kFrameHeader) return std::nullopt;
    const std::uint8_t* p = in_.data() + inStart_;
    const std::uint32_t n = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    // The length is judged before the body arrives; waiting for an oversized one could fill the
    // buffer and never end.
    if (n == 0 || n > kMaxFrameBody) {
        broken_ = true;
        error = "frame length " + std::to_string(n) + " is outside 1.." + std::to_string(kMaxFrameBody);
        return std::nullopt;
    }
    if (have - kFrameHeader < n) return std::nullopt;
    pending_ = n;
    return std::span<const std::uint8_t>(p + kFrameHeader, n);
}

void FrameLink::Pop() {
    if (pending_ == 0) return;
    inStart_ += kFrameHeader + pending_;
    pending_ = 0;
    if (inStart_ == inEnd_) inStart_ = inEnd_ = 0;
}

bool FrameLink::Send(const Message& message) {
    // Tested before adding, so the last frame accepted may carry the queue past the cap.
    if (queued() > kMaxQueued) return false;
    return Encode(message, out_);
}

bool FrameLink::SendRaw(std::span<const std::uint8_t> bytes) {
    if (queued() > kMaxQueued) return false;
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return true;
}

bool FrameLink::Flush(std::string& error) {
    if (fd_ < 0) return false;
    while (outStart_ < out_.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that could end the process.
        const ssize_t n = ::send(fd_, out_.data() + outStart_, out_.size() - outStart_, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            outStart_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        error = std::string("send: ") + std::strerror(errno);
        return false;
    }
    if (outStart_ == out_.size()) {
        out_.clear();  // keeps its storage for the next frames
        outStart_ = 0;
    } else if (outStart_ > 64 * 1024 && outStart_ > out_.size() / 2) {
        // Runs only when more has been sent than is left, so few bytes move: 100000 sent of 150000
        // moves 50000.
        out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outStart_));
        outStart_ = 0;
    }
    return true;
}

}  // namespace platform::radio::loopback
