/*
 * Stands in for a user by pairing dialogs with prepared answers. Show logs a dialog and queues it;
 * DeliverMessages later takes the oldest one and the next answer, and runs the matching callback.
 * Both queues are first in, first out, so the answers must be listed in the order the dialogs
 * appear.
 */
#include "platform/dialogs/AnsweredDialogs.h"

#include "engine/Log.h"

namespace platform::dialogs {

AnsweredDialogs::AnsweredDialogs(std::vector<std::string> answers) : answers_(answers.begin(), answers.end()) {}

std::vector<std::string> AnsweredDialogs::ParseAnswers(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view a = list.substr(0, comma);
        while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
        while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
        // Empty pieces are dropped, so "Yes, ,OK" gives two answers and not three.
        if (!a.empty()) out.emplace_back(a);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return out;
}

void AnsweredDialogs::Show(engine::Dialog dialog) {
    std::string buttons;
    for (const auto& b : dialog.buttons) buttons += (buttons.empty() ? "" : " | ") + b.label;
    // The line breaks are replaced in a copy, which keeps the log entry on one line and the queued
    // dialog unchanged.
    std::string message = dialog.message;
    for (char& c : message) {
        if (c == '\n') c = ' ';
    }
    engine::Debug::Log("Dialog \"" + dialog.title + "\": " + message + " [" + buttons + "]");
    waiting_.push_back(std::move(dialog));
}

void AnsweredDialogs::DeliverMessages() {
    // One dialog per delivery: its action may show the next one.
    if (waiting_.empty()) return;
    // Taken out of the queue before any callback runs, so a callback that calls Show only appends
    // to waiting_.
    engine::Dialog dialog = std::move(waiting_.front());
    waiting_.pop_front();
    if (answers_.empty()) {
        engine::Debug::Log("Dialog \"" + dialog.title + "\" stays unanswered");
        return;
    }
    const std::string answer = answers_.front();
    answers_.pop_front();
    // Tested before the labels, so a button labelled "dismiss" cannot be chosen.
    if (answer == "dismiss") {
        engine::Debug::Log("Dialog \"" + dialog.title + "\" dismissed");
        if (dialog.onDismiss) dialog.onDismiss();
        return;
    }
    for (const auto& b : dialog.buttons) {
        // The match is exact, including case, and the first button with the label wins.
        if (b.label != answer) continue;
        engine::Debug::Log("Dialog \"" + dialog.title + "\" answered " + answer);
        if (b.action) b.action();
        return;
    }
    // The answer is already used up here; the next dialog gets the one after it.
    engine::Debug::LogWarning("Dialog \"" + dialog.title + "\" has no button '" + answer + "'; it stays unanswered");
}

}  // namespace platform::dialogs
