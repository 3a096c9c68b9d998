/*
 * Copies every message its subscription delivers into a list; the queries scan that list afresh on
 * each call.
 */
#include "support/LogCapture.h"

#include <algorithm>

namespace testsupport {

// messages_ is declared before subscription_, so the list exists before the handler can run.
LogCapture::LogCapture()
    : subscription_(engine::LogMessageReceived().Connect(
          [this](std::string_view text, std::string_view, engine::LogType type) {
              messages_.push_back({std::string(text), type});
          })) {}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    for (const auto& m : messages_) out.push_back(m.text);
    return out;
}

std::size_t LogCapture::Count(engine::LogType type) const {
    return static_cast<std::size_t>(
        std::count_if(messages_.begin(), messages_.end(), [type](const LoggedMessage& m) { return m.type == type; }));
}

// An empty fragment matches any message, so the answer is then false only while the list is empty.
bool LogCapture::Contains(const std::string& fragment) const {
    return std::any_of(messages_.begin(), messages_.end(),
                       [&](const LoggedMessage& m) { return m.text.find(fragment) != std::string::npos; });
}

}  // namespace testsupport
