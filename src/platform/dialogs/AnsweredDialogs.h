#pragma once
// Dialogs for a run without a window: each one is written to the log (title, message, buttons)
// and answered with the next of a list of answers given up front, between frames. An answer is a
// button's label, or "dismiss"; a dialog with no answer left, or without the button named,
// stays unanswered, as on a device where nobody taps.

#include <deque>
#include <string>
#include <vector>

#include "engine/Dialogs.h"
#include "engine/Scene.h"

namespace platform::dialogs {

class AnsweredDialogs final : public engine::Dialogs, public engine::MessagePump {
public:
    explicit AnsweredDialogs(std::vector<std::string> answers = {});

    void Show(engine::Dialog dialog) override;
    void DeliverMessages() override;

    // "Yes,OK,dismiss" -> {"Yes", "OK", "dismiss"}; blanks around each answer are dropped.
    static std::vector<std::string> ParseAnswers(std::string_view list);

private:
    std::deque<std::string> answers_;
    std::deque<engine::Dialog> waiting_;
};

}  // namespace platform::dialogs
