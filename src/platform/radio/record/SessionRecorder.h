#pragma once
// Writes one link session as a scenario (platform/radio/Scenario.h) while it happens: the
// dongle's notifications as timed `notify` steps, each followed by the face's answers as
// `expect` lines (or `expect nothing`). Lines go to the file as they are made, so a crash or a
// kill leaves every complete step on disk. Nothing here allocates once the file is open.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::radio {

class SessionRecorder {
public:
    // Marks the bytes of an answer that depend on the device rather than on the face's state
    // (sensor readings, location): wild[i] true writes ".." for reply[i]. request is the
    // notification the answer is for.
    using ReadingMask = std::function<void(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
                                           std::span<bool> wild)>;

    struct Options {
        std::string path;                        // where the scenario goes
        std::string appVersion;                  // for the comment header
        std::string radio;                       // the radio's name, for the comment header
        bool exact = false;                      // write every answer byte as it was
        std::size_t maxBytes = 64u << 20;        // recording stops with one log line past this
        ReadingMask readingMask;                 // may be empty: nothing is wild
        // Files the run reads ("scenario file", path): a recording never goes over one of them.
        std::vector<std::pair<std::string, std::string>> inputs;
    };

    static constexpr std::size_t kMaxPacket = 512;  // longer notifications or answers are cut off

    explicit SessionRecorder(Options options);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Creates (or empties) the file; false with a one-line reason when it cannot be written, is
    // one of the inputs, or is a file of the kernel's (under /proc or /sys, where a write sets a knob).
    // A write that fails later (a full disk, a file-size limit) cuts the file back to its last
    // whole line, so what is left still replays as it happened.
    bool Open(std::string& error);

    void Connecting();  // a connection begins: its writes, until the subscription, are the writes on connecting
    void Subscribed(std::string_view address, std::string_view name, double now);  // the session starts
    void Notified(std::span<const std::uint8_t> bytes, double now);                 // a step
    void Wrote(std::span<const std::uint8_t> bytes);                                // an answer, or a write on connecting
    void Ended();                                                                   // the session is over

    bool recording() const { return state_ == State::Recording; }
    bool finished() const { return state_ == State::Done || state_ == State::Stopped; }

private:
    enum class State { Closed, Ready, Recording, Done, Stopped };

    bool Line(std::string_view text);   // writes text + '\n' in one piece; stops recording on a failure
    void CloseStep();                   // "expect nothing" for a step that got no answer
    void Stop(std::string_view why);

    Options options_;
    int fd_ = -1;
    State state_ = State::Closed;
    std::size_t written_ = 0;
    double start_ = 0;
    bool inStep_ = false;
    bool answered_ = false;
    std::array<std::uint8_t, kMaxPacket> request_{};
    std::size_t requestSize_ = 0;
    std::array<bool, kMaxPacket> wild_{};
    std::array<char, 32 + kMaxPacket * 3> line_{};
    static constexpr std::size_t kMaxConnectingWrites = 16;
    std::vector<std::vector<std::uint8_t>> connectingWrites_;  // before the subscription
};

}  // namespace platform::radio
