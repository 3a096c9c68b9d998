#pragma once
// Collects runtime log messages while it is alive.

#include <string>
#include <vector>

#include "engine/Log.h"

namespace testsupport {

struct LoggedMessage {
    std::string text;
    engine::LogType type;
};

class LogCapture {
public:
    LogCapture();
    const std::vector<LoggedMessage>& messages() const { return messages_; }
    std::vector<std::string> texts() const;                       // the messages' texts in order
    std::size_t Count(engine::LogType type) const;                // messages of that kind
    bool Contains(const std::string& fragment) const;             // some message contains fragment
    void Clear() { messages_.clear(); }

private:
    std::vector<LoggedMessage> messages_;
    engine::Subscription subscription_;
};

}  // namespace testsupport
