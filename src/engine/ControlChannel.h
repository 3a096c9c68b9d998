#pragma once
// Lines of text from programs on the face's own device (a robot's brain on the same board, a
// script), each answered with one line. A backend reads them between frames, without blocking,
// and sends each answer back where its line came from.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class ControlChannel {
public:
    using Answerer = std::function<std::string(std::string_view line)>;  // the answer, without its line end

    virtual ~ControlChannel() = default;
    // Hands every whole line that has come in since the last call to answer, in order, and sends
    // back what it returns. Nothing waits: lines still on their way wait for the next call.
    virtual void TakeLines(const Answerer& answer) = 0;
};

}  // namespace engine
