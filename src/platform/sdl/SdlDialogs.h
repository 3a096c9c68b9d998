#pragma once
// Native dialogs as SDL message boxes. A dialog shown during a frame goes up between frames (the
// box is modal: the frame loop waits while it is up), and the button pressed runs its action
// right after; closing the box without a button runs the dismiss action.

#include <SDL.h>

#include <deque>

#include "engine/Dialogs.h"
#include "engine/Scene.h"

namespace platform::sdl {

class SdlDialogs final : public engine::Dialogs, public engine::MessagePump {
public:
    explicit SdlDialogs(SDL_Window* parent = nullptr) : parent_(parent) {}

    void Show(engine::Dialog dialog) override { waiting_.push_back(std::move(dialog)); }
    void DeliverMessages() override;

private:
    SDL_Window* parent_;
    std::deque<engine::Dialog> waiting_;
};

}  // namespace platform::sdl
