#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace platform::sdl {
namespace {

constexpr std::int64_t kMouseFinger = -1;

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

bool VideoAvailable() {
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return false;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

engine::KeyCode KeyFromSdl(SDL_Keycode key) {
    using engine::KeyCode;
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        default: return KeyCode::None;
    }
}

SdlWindow::~SdlWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool SdlWindow::Open(const std::string& title, int frameWidth, int frameHeight, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    // The frame's shape, no larger than most of the display.
    int w = frameWidth, h = frameHeight;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const double fit = std::min({1.0, 0.9 * usable.w / w, 0.9 * usable.h / h});
        w = std::max(1, static_cast<int>(w * fit));
        h = std::max(1, static_cast<int>(h * fit));
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // With a logical size SDL letterboxes the frame and reports pointer and finger positions in
    // frame pixels.
    SDL_RenderSetLogicalSize(renderer_, frameWidth, frameHeight);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frameWidth, frameHeight);
    if (!texture_) {
        error = std::string("cannot make the frame texture: ") + SDL_GetError();
        return false;
    }
    return true;
}

void SdlWindow::Present(const std::uint8_t* rgba, int width, int height) {
    if (!renderer_) return;
    if (width != frameWidth_ || height != frameHeight_) {
        SDL_DestroyTexture(texture_);
        frameWidth_ = width;
        frameHeight_ = height;
        SDL_RenderSetLogicalSize(renderer_, width, height);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) return;
    }
    SDL_UpdateTexture(texture_, nullptr, rgba, width * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

engine::Vec2 SdlWindow::ToFrame(float x, float y) const {
    x = std::clamp(x, 0.0f, static_cast<float>(frameWidth_));
    y = std::clamp(y, 0.0f, static_cast<float>(frameHeight_));
    return {x, static_cast<float>(frameHeight_) - y};  // the engine counts from the bottom
}

engine::Vec2 SdlWindow::FingerToFrame(float nx, float ny) const {
    return ToFrame(nx * static_cast<float>(frameWidth_), ny * static_cast<float>(frameHeight_));
}

void SdlWindow::DeliverMessages() {
    // Last frame's ended touches go; the rest are held still until an event moves them.
    for (auto it = touches_.begin(); it != touches_.end();) {
        auto& t = it->second;
        if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) {
            fingerIds_.erase(it->first);
            it = touches_.erase(it);
        } else {
            // A touch that began and ended between two frames shows as begun first, then ended.
            t.phase = endNextFrame_.erase(it->first) ? engine::TouchPhase::Ended : engine::TouchPhase::Stationary;
            ++it;
        }
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    Publish();
}

void SdlWindow::Handle(const SDL_Event& e) {
    auto begin = [&](std::int64_t finger, engine::Vec2 at, float pressure, int taps) {
        std::set<int> used;
        for (const auto& [f, id] : fingerIds_) used.insert(id);
        int id = 0;
        while (used.count(id)) ++id;  // like a phone: the lowest free finger id
        fingerIds_[finger] = id;
        engine::Touch t;
        t.fingerId = id;
        t.position = at;
        t.pressure = pressure;
        t.maximumPossiblePressure = 1;
        t.phase = engine::TouchPhase::Began;
        t.tapCount = std::max(1, taps);
        touches_[finger] = t;
    };
    auto move = [&](std::int64_t finger, engine::Vec2 at, float pressure) {
        auto it = touches_.find(finger);
        if (it == touches_.end() || it->second.phase == engine::TouchPhase::Ended) return;
        it->second.position = at;
        it->second.pressure = pressure;
        if (it->second.phase != engine::TouchPhase::Began) it->second.phase = engine::TouchPhase::Moved;
    };
    auto end = [&](std::int64_t finger, engine::Vec2 at) {
        auto it = touches_.find(finger);
        if (it == touches_.end()) return;
        it->second.position = at;
        if (it->second.phase == engine::TouchPhase::Began) {
            endNextFrame_.insert(finger);
        } else {
            it->second.phase = engine::TouchPhase::Ended;
        }
    };

    switch (e.type) {
        case SDL_QUIT: closeRequested_ = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: if (onFocus) onFocus(true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: if (onFocus) onFocus(false); break;
                case SDL_WINDOWEVENT_MINIMIZED: if (onPause) onPause(true); break;
                case SDL_WINDOWEVENT_RESTORED: if (onPause) onPause(false); break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat == 0) engine::Input::SetKey(KeyFromSdl(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch itself is handled below
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const engine::Vec2 at = ToFrame(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            engine::Input::SetMousePosition(at);
            const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                               : e.button.button == SDL_BUTTON_MIDDLE                                  ? 2
                                                                                                        : -1;
            if (button >= 0) engine::Input::SetMouseButton(button, down);
            if (button == 0) {
                if (down) {
                    begin(kMouseFinger, at, 1.0f, e.button.clicks);
                } else {
                    end(kMouseFinger, at);
                }
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const engine::Vec2 at = ToFrame(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            engine::Input::SetMousePosition(at);
            move(kMouseFinger, at, 1.0f);
            break;
        }
        case SDL_MOUSEWHEEL: {
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            engine::Input::AddScroll({flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
            break;
        }
        case SDL_FINGERDOWN:
            begin(static_cast<std::int64_t>(e.tfinger.fingerId), FingerToFrame(e.tfinger.x, e.tfinger.y),
                  e.tfinger.pressure, 1);
            break;
        case SDL_FINGERMOTION:
            move(static_cast<std::int64_t>(e.tfinger.fingerId), FingerToFrame(e.tfinger.x, e.tfinger.y),
                 e.tfinger.pressure);
            break;
        case SDL_FINGERUP:
            end(static_cast<std::int64_t>(e.tfinger.fingerId), FingerToFrame(e.tfinger.x, e.tfinger.y));
            break;
        default: break;
    }
}

void SdlWindow::Publish() {
    std::vector<engine::Touch> list;
    list.reserve(touches_.size());
    for (const auto& [finger, t] : touches_) list.push_back(t);
    std::sort(list.begin(), list.end(), [](const engine::Touch& a, const engine::Touch& b) { return a.fingerId < b.fingerId; });
    engine::Input::SetTouches(list.data(), list.size());
}

}  // namespace platform::sdl
