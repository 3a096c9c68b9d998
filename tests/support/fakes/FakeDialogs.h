#pragma once
// Dialogs that stay up until a test answers them: Press a button by its label, or Dismiss.
// Answering runs the action at once, as a backend would between frames.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Dialogs.h"

namespace testsupport::fakes {

class FakeDialogs : public engine::Dialogs {
public:
    void Show(engine::Dialog dialog) override { shown.push_back(std::move(dialog)); }

    // The dialog shown last, if any is still up.
    const engine::Dialog* last() const { return open() ? &shown.back() : nullptr; }
    bool open() const { return !shown.empty() && !answered_.count(shown.size() - 1); }

    // Answers the dialog shown last; false when none is up or it has no such button.
    bool Press(std::string_view label) {
        if (!open()) return false;
        for (const auto& b : shown.back().buttons) {
            if (b.label != label) continue;
            auto action = b.action;
            answered_.insert(shown.size() - 1);
            if (action) action();
            return true;
        }
        return false;
    }
    bool Dismiss() {
        if (!open()) return false;
        auto action = shown.back().onDismiss;
        answered_.insert(shown.size() - 1);
        if (action) action();
        return true;
    }

    // Labels of a dialog's buttons, in order.
    static std::vector<std::string> Labels(const engine::Dialog& d) {
        std::vector<std::string> out;
        for (const auto& b : d.buttons) out.push_back(b.label);
        return out;
    }

    std::vector<engine::Dialog> shown;  // every dialog shown, in order

private:
    std::set<std::size_t> answered_;  // indexes into shown
};

}  // namespace testsupport::fakes
