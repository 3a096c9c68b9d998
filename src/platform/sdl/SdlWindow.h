#pragma once
// A desktop window that shows the rendered frame, scaled to the window with its shape kept, and
// turns the window's events into the engine's input between frames: the mouse and touch screens
// as touches (tap count, pressure), the mouse also as pointer button and position, keys as keys.
// Closing the window asks the app to quit.
//
// Native dialogs (engine::Dialogs as SDL message boxes) come with a later change; until then the
// engine's stand-in keeps every dialog unanswered.

#include <SDL.h>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/Input.h"
#include "engine/Scene.h"

namespace platform::sdl {

// True when a display is there to open a window on: $DISPLAY or $WAYLAND_DISPLAY is set and
// SDL's video starts. The video stays started when it does.
bool VideoAvailable();

// The engine's key for an SDL key; KeyCode::None for keys the engine does not know.
engine::KeyCode KeyFromSdl(SDL_Keycode key);

class SdlWindow final : public engine::MessagePump {
public:
    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow() override;

    // A window of about frameWidth x frameHeight (smaller when the display is), titled title.
    // False, with a message, when it cannot be made.
    bool Open(const std::string& title, int frameWidth, int frameHeight, std::string& error);

    // Shows one frame: RGBA bytes, rows from the top, width x height.
    void Present(const std::uint8_t* rgba, int width, int height);

    bool closeRequested() const { return closeRequested_; }
    SDL_Window* window() const { return window_; }

    std::function<void(bool focused)> onFocus;   // the window gained or lost the keyboard focus
    std::function<void(bool paused)> onPause;    // minimised (true) or shown again (false)

    // engine::MessagePump: ages last frame's touches, then takes every waiting event.
    void DeliverMessages() override;

private:
    engine::Vec2 ToFrame(float windowX, float windowY) const;        // window pixels -> engine pixels
    engine::Vec2 FingerToFrame(float normalX, float normalY) const;  // 0..1 of the window -> engine pixels
    void Handle(const SDL_Event& e);
    void Publish();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int frameWidth_ = 0, frameHeight_ = 0;
    bool closeRequested_ = false;
    std::map<std::int64_t, engine::Touch> touches_;  // by finger; the mouse is finger -1
    int nextFingerId_ = 0;
    std::map<std::int64_t, int> fingerIds_;
    std::set<std::int64_t> endNextFrame_;
};

}  // namespace platform::sdl
