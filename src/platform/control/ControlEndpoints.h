#pragma once
// Where the control channel's lines come from (engine/ControlChannel.h):
//   SocketControl   a Unix-domain socket at a path of the user's choosing, made with mode 0600;
//                   any number of programs connect, each checked to run as the same user, and
//                   each gets the answers to its own lines
//   StreamControl   standard input, answered on standard output
// Nothing blocks: what came in is read between frames, a line at most kMaxLine bytes (a longer
// one is answered with an error and dropped), and an answer that cannot go out at once waits.
// A program that hangs up or an input that ends is a line in the log; the face goes on.

#include <memory>
#include <string>
#include <vector>

#include "engine/ControlChannel.h"

namespace platform::control {

inline constexpr std::size_t kMaxLine = 4096;

// One source of lines and where its answers go.
class LineEnd {
public:
    LineEnd(int in, int out, std::string who) : in_(in), out_(out), who_(std::move(who)) {}
    // Reads what there is and answers each whole line; false once the input ended or failed.
    bool Serve(const engine::ControlChannel::Answerer& answer);
    bool Flush();  // sends what waits; false when the other end is gone
    int in() const { return in_; }
    int out() const { return out_; }

private:
    int in_, out_;
    std::string who_;
    std::string line_;
    std::string pending_;
    bool dropping_ = false;  // inside a line that was too long
};

class SocketControl final : public engine::ControlChannel {
public:
    // The socket at path (a stale socket file there is replaced), or null with why.
    static std::unique_ptr<SocketControl> Open(const std::string& path, std::string& error);
    ~SocketControl() override;
    SocketControl(const SocketControl&) = delete;
    SocketControl& operator=(const SocketControl&) = delete;

    void TakeLines(const Answerer& answer) override;

private:
    SocketControl(int listener, std::string path) : listener_(listener), path_(std::move(path)) {}
    void Accept();

    int listener_;
    std::string path_;
    std::vector<std::unique_ptr<LineEnd>> clients_;
    int accepted_ = 0;
};

class StreamControl final : public engine::ControlChannel {
public:
    StreamControl(int in = 0, int out = 1);
    void TakeLines(const Answerer& answer) override;

private:
    LineEnd end_;
    bool open_ = true;
};

}  // namespace platform::control
