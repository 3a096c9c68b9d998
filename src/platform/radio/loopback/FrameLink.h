#pragma once
// One end of a loopback socket: reads whole frames without blocking and queues outgoing ones.
// The incoming buffer has a fixed size and every frame fits it, so a peer that sends without
// pause only fills the kernel's buffer; the outgoing queue is capped, so a peer that stops
// reading is noticed rather than remembered without end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/radio/loopback/Wire.h"

namespace platform::radio::loopback {

// What a dongle sends when it has nothing else to say, as a radio link's empty packets do, so that
// the face's supervision time-out sees a live link: a NotifyState for no characteristic, which a
// face that does not supervise passes on to nobody.
inline Message KeepAlive() { return Message::NotifyState({}, {}); }
inline bool IsKeepAlive(const Message& m) { return m.type == FrameType::NotifyState && m.first.empty(); }

class FrameLink {
public:
    static constexpr std::size_t kInBuffer = 64 * 1024;
    static constexpr std::size_t kMaxQueued = 4 * 1024 * 1024;

    explicit FrameLink(int fd);  // takes the descriptor
    ~FrameLink();
    FrameLink(const FrameLink&) = delete;
    FrameLink& operator=(const FrameLink&) = delete;

    int fd() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void Close();

    // Moves what the socket holds into the incoming buffer, as far as it has room. False once
    // the peer has closed or the socket failed (reason in error).
    bool Receive(std::string& error);
    bool peerClosed() const { return peerClosed_; }

    // The next whole frame's body, valid until Pop. Nothing while the frame is incomplete; a
    // length of 0 or over kMaxFrameBody sets error and leaves the link broken.
    std::optional<std::span<const std::uint8_t>> Peek(std::string& error);
    void Pop();
    bool broken() const { return broken_; }
    std::size_t buffered() const { return inEnd_ - inStart_; }

    // Queues one frame; false when the message cannot be encoded or the queue is full.
    bool Send(const Message& message);
    bool SendRaw(std::span<const std::uint8_t> bytes);  // anything at all (the dongle's misbehaviour)
    // Writes what the socket takes now. False when the socket failed.
    bool Flush(std::string& error);
    bool hasQueued() const { return outStart_ < out_.size(); }
    std::size_t queued() const { return out_.size() - outStart_; }

private:
    int fd_;
    std::vector<std::uint8_t> in_;
    std::size_t inStart_ = 0, inEnd_ = 0;
    std::size_t pending_ = 0;   // body length of the frame Peek returned; 0: none
    std::vector<std::uint8_t> out_;
    std::size_t outStart_ = 0;
    bool peerClosed_ = false;
    bool broken_ = false;
};

}  // namespace platform::radio::loopback
