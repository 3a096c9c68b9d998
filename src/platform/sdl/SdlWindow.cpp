#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine/Build.h"
#include "engine/Log.h"

namespace platform::sdl {
namespace {

constexpr std::int64_t kMouseFinger = -1;

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The GL renderer's name, with the renderer's context current (SDL makes it so on creation).
std::string GlRendererName() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get) return {};
    const unsigned char* name = get(0x1F01);  // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

bool IsSoftwareGl(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* soft : {"llvmpipe", "softpipe", "software rasterizer", "swiftshader", "swrast"}) {
        if (lower.find(soft) != std::string::npos) return true;
    }
    return false;
}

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
    // A renderer only where a GPU draws for it: SDL's first "accelerated" pick on a machine
    // without one is a software GL rasteriser, dearer than scaling into the window's surface.
    std::string why;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        const std::string driver = info.name ? info.name : "";
        const std::string gl = driver.rfind("opengl", 0) == 0 ? GlRendererName() : "";
        if (driver == "software" || IsSoftwareGl(gl)) {
            why = "the accelerated renderer is " + driver + (gl.empty() ? "" : " on " + gl) + ", drawn without a GPU";
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        } else {
            why = "renderer " + driver + (gl.empty() ? "" : " on " + gl);
        }
    } else {
        why = "no accelerated renderer";
    }
    if (!renderer_) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        surfaceMode_ = SDL_GetWindowSurface(window_) != nullptr;
        if (!surfaceMode_) {
            // No surface either: SDL's software renderer is the last way to show a frame.
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            why += "; no window surface (" + std::string(SDL_GetError()) + ")";
        }
    }
    if (!renderer_ && !surfaceMode_) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    if (engine::Build::isDevelopment()) {
        engine::Debug::Log(std::string("Window: frames are presented ") +
                           (surfaceMode_ ? "through the window surface, changed rectangles only (" : "through a streaming texture, changed boxes only (") +
                           why + ")");
    }
    if (surfaceMode_) return true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    return MakeTexture(frameWidth, frameHeight, &error);
}

bool SdlWindow::MakeTexture(int width, int height, std::string* error) {
    if (texture_) SDL_DestroyTexture(texture_);
    // With a logical size SDL letterboxes the frame and reports pointer and finger positions in
    // frame pixels.
    SDL_RenderSetLogicalSize(renderer_, width, height);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_ && error) *error = std::string("cannot make the frame texture: ") + SDL_GetError();
    return texture_ != nullptr;
}

void SdlWindow::Present(const std::uint8_t* rgba, int width, int height) {
    const PresentRect all{0, 0, width, height};
    Present(rgba, width, height, std::span<const PresentRect>(&all, 1));
}

void SdlWindow::Present(const std::uint8_t* rgba, int width, int height, std::span<const PresentRect> changed) {
    if (!window_ || !rgba || width < 1 || height < 1) return;
    bool whole = showWhole_;
    if (width != frameWidth_ || height != frameHeight_) {
        frameWidth_ = width;
        frameHeight_ = height;
        surfaceWidth_ = 0;  // the letterbox is made again
        whole = true;
        if (renderer_ && !MakeTexture(width, height, nullptr)) return;
    }
    if (!whole && changed.empty()) return;  // the window goes on showing the same frame
    showWhole_ = false;
    ++presents_;
    if (surfaceMode_) {
        PresentToSurface(rgba, changed, whole);
        return;
    }
    if (!texture_) return;
    if (whole) {
        SDL_UpdateTexture(texture_, nullptr, rgba, width * 4);
        bytesPresented_ += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    } else {
        for (const PresentRect& c : changed) {
            SDL_Rect r{std::max(c.x, 0), std::max(c.y, 0), 0, 0};
            r.w = std::min(c.x + c.w, width) - r.x;
            r.h = std::min(c.y + c.h, height) - r.y;
            if (r.w <= 0 || r.h <= 0) continue;
            SDL_UpdateTexture(texture_, &r, rgba + (static_cast<std::size_t>(r.y) * width + r.x) * 4, width * 4);
            bytesPresented_ += static_cast<std::uint64_t>(r.w) * static_cast<std::uint64_t>(r.h) * 4;
        }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlWindow::Letterbox(SDL_Surface* surface) {
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    const double scale = std::min(static_cast<double>(surface->w) / frameWidth_, static_cast<double>(surface->h) / frameHeight_);
    boxW_ = std::clamp(static_cast<int>(frameWidth_ * scale + 0.5), 1, surface->w);
    boxH_ = std::clamp(static_cast<int>(frameHeight_ * scale + 0.5), 1, surface->h);
    boxX_ = (surface->w - boxW_) / 2;
    boxY_ = (surface->h - boxH_) / 2;
    // Nearest frame pixel of each surface pixel, the same for a whole and a partial present.
    sourceColumn_.assign(static_cast<std::size_t>(surface->w), -1);
    sourceRow_.assign(static_cast<std::size_t>(surface->h), -1);
    for (int x = 0; x < boxW_; ++x) {
        sourceColumn_[static_cast<std::size_t>(boxX_ + x)] =
            static_cast<int>((static_cast<std::int64_t>(x) * 2 + 1) * frameWidth_ / (2 * static_cast<std::int64_t>(boxW_)));
    }
    for (int y = 0; y < boxH_; ++y) {
        sourceRow_[static_cast<std::size_t>(boxY_ + y)] =
            static_cast<int>((static_cast<std::int64_t>(y) * 2 + 1) * frameHeight_ / (2 * static_cast<std::int64_t>(boxH_)));
    }
}

void SdlWindow::PresentToSurface(const std::uint8_t* rgba, std::span<const PresentRect> changed, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w < 1 || surface->h < 1) return;
    if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
        Letterbox(surface);
        whole = true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const SDL_PixelFormat* f = surface->format;
    const bool wide = f->BytesPerPixel == 4;
    const std::uint32_t alpha = f->Amask;
    auto convert = [&](const std::uint8_t* p) -> std::uint32_t {
        if (wide) return (static_cast<std::uint32_t>(p[0]) << f->Rshift) | (static_cast<std::uint32_t>(p[1]) << f->Gshift) |
                         (static_cast<std::uint32_t>(p[2]) << f->Bshift) | alpha;
        return SDL_MapRGB(f, p[0], p[1], p[2]);
    };
    // Surface pixels [x0, x1) × [y0, y1) from their frame pixels.
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* out = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            const int sy = sourceRow_[static_cast<std::size_t>(y)];
            if (sy < 0) {
                std::memset(out + static_cast<std::ptrdiff_t>(x0) * f->BytesPerPixel, 0, static_cast<std::size_t>(x1 - x0) * f->BytesPerPixel);
                continue;
            }
            const std::uint8_t* in = rgba + static_cast<std::size_t>(sy) * static_cast<std::size_t>(frameWidth_) * 4;
            for (int x = x0; x < x1; ++x) {
                const int sx = sourceColumn_[static_cast<std::size_t>(x)];
                const std::uint32_t v = sx < 0 ? 0 : convert(in + static_cast<std::size_t>(sx) * 4);
                std::memcpy(out + static_cast<std::ptrdiff_t>(x) * f->BytesPerPixel, &v, f->BytesPerPixel);
            }
        }
    };
    surfaceRects_.clear();
    if (whole) {
        fill(0, 0, surface->w, surface->h);
        surfaceRects_.push_back({0, 0, surface->w, surface->h});
        bytesPresented_ += static_cast<std::uint64_t>(frameWidth_) * static_cast<std::uint64_t>(frameHeight_) * 4;
    } else {
        const double sx = static_cast<double>(boxW_) / frameWidth_, sy = static_cast<double>(boxH_) / frameHeight_;
        for (const PresentRect& c : changed) {
            const int fx0 = std::max(c.x, 0), fy0 = std::max(c.y, 0);
            const int fx1 = std::min(c.x + c.w, frameWidth_), fy1 = std::min(c.y + c.h, frameHeight_);
            if (fx1 <= fx0 || fy1 <= fy0) continue;
            // Every surface pixel whose frame pixel lies in the box, and a pixel more each side.
            const int x0 = std::max(0, boxX_ + static_cast<int>(fx0 * sx) - 1);
            const int x1 = std::min(surface->w, boxX_ + static_cast<int>(fx1 * sx) + 2);
            const int y0 = std::max(0, boxY_ + static_cast<int>(fy0 * sy) - 1);
            const int y1 = std::min(surface->h, boxY_ + static_cast<int>(fy1 * sy) + 2);
            if (x1 <= x0 || y1 <= y0) continue;
            fill(x0, y0, x1, y1);
            surfaceRects_.push_back({x0, y0, x1 - x0, y1 - y0});
            bytesPresented_ += static_cast<std::uint64_t>(fx1 - fx0) * static_cast<std::uint64_t>(fy1 - fy0) * 4;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!surfaceRects_.empty()) SDL_UpdateWindowSurfaceRects(window_, surfaceRects_.data(), static_cast<int>(surfaceRects_.size()));
}

engine::Vec2 SdlWindow::ToFrame(float x, float y) const {
    if (surfaceMode_ && boxW_ > 0 && boxH_ > 0) {
        // Without a renderer SDL reports window points; the frame sits letterboxed in the surface.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        const float px = ww > 0 ? static_cast<float>(surfaceWidth_) / static_cast<float>(ww) : 1;
        const float py = wh > 0 ? static_cast<float>(surfaceHeight_) / static_cast<float>(wh) : 1;
        x = (x * px - static_cast<float>(boxX_)) * static_cast<float>(frameWidth_) / static_cast<float>(boxW_);
        y = (y * py - static_cast<float>(boxY_)) * static_cast<float>(frameHeight_) / static_cast<float>(boxH_);
    }
    x = std::clamp(x, 0.0f, static_cast<float>(frameWidth_));
    y = std::clamp(y, 0.0f, static_cast<float>(frameHeight_));
    return {x, static_cast<float>(frameHeight_) - y};  // the engine counts from the bottom
}

engine::Vec2 SdlWindow::FingerToFrame(float nx, float ny) const {
    if (surfaceMode_) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        return ToFrame(nx * static_cast<float>(ww), ny * static_cast<float>(wh));
    }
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
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: showWhole_ = true; break;
                default: break;
            }
            switch (e.window.event) {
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
