#pragma once
// Native pop-up dialogs: a title, a message, up to three buttons in the order added, and an
// action for a dialog dismissed without a button. Whatever the backend, the actions run on the
// main thread between frames, never inside Show.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct Dialog {
    static constexpr std::size_t kMaxButtons = 3;

    struct Button {
        std::string label;
        std::function<void()> action;  // may be empty
    };

    std::string title;
    std::string message;
    std::vector<Button> buttons;
    std::function<void()> onDismiss;   // closed without a button; may be empty

    // A fourth button is dropped: no platform shows more than three.
    Dialog& AddButton(std::string label, std::function<void()> action) {
        if (buttons.size() < kMaxButtons) buttons.push_back(Button{std::move(label), std::move(action)});
        return *this;
    }
    Dialog& SetDismissAction(std::function<void()> action) {
        onDismiss = std::move(action);
        return *this;
    }
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Puts the dialog up; the user's answer runs one of its actions later (or none, if the
    // backend cannot ask and nobody answers).
    virtual void Show(Dialog dialog) = 0;
};

namespace Platform {
Dialogs& dialogs();  // the installed dialogs; by default every dialog stays unanswered
}  // namespace Platform

}  // namespace engine
