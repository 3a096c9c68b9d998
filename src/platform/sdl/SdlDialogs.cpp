/*
 * Shows queued dialogs one per delivery, oldest first, blocking until each is answered and then
 * running the chosen action.
 */
#include "platform/sdl/SdlDialogs.h"

#include <string>
#include <vector>

#include "engine/Log.h"

namespace platform::sdl {

void SdlDialogs::DeliverMessages() {
    // One dialog per delivery: its action may show the next one.
    if (waiting_.empty()) return;
    // Taken out of the queue first, so an action that calls Show does not disturb the dialog being
    // handled.
    engine::Dialog dialog = std::move(waiting_.front());
    waiting_.pop_front();

    std::vector<SDL_MessageBoxButtonData> buttons;
    for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
        // The button's index serves as its id, and the label pointer borrows from dialog, which
        // must outlive the box.
        buttons.push_back(SDL_MessageBoxButtonData{0, static_cast<int>(i), dialog.buttons[i].label.c_str()});
    }
    const SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, parent_, dialog.title.c_str(), dialog.message.c_str(),
                                  static_cast<int>(buttons.size()), buttons.data(), nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        engine::Debug::LogWarning(std::string("Dialog '") + dialog.title + "' could not be shown: " + SDL_GetError());
        return;  // unanswered, as on a device that cannot ask
    }
    // An id outside the button list, such as -1 for a closed box, counts as a dismissal.
    if (pressed >= 0 && static_cast<std::size_t>(pressed) < dialog.buttons.size()) {
        if (dialog.buttons[static_cast<std::size_t>(pressed)].action) dialog.buttons[static_cast<std::size_t>(pressed)].action();
    } else if (dialog.onDismiss) {
        dialog.onDismiss();
    }
}

}  // namespace platform::sdl
