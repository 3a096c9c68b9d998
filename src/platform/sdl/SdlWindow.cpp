#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/Build.h"
#include "engine/Log.h"
#include "platform/sdl/WaylandSeat.h"
#include "platform/sdl/WindowManager.h"

namespace platform::sdl {
namespace {

constexpr int kMousePointer = -1;

// SDL's finger ids are the touch screen driver's small numbers, so an int holds them.
int Pointer(SDL_FingerID finger) { return static_cast<int>(finger); }

// The GL renderer's name, with the renderer's context current (SDL makes it so on creation).
std::string GlRendererName() {
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time, so this code needs neither a GL header nor a link to GL.
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get) return {};
    const unsigned char* name = get(0x1F01);  // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : "";
}

// n frame pixels (R, G, B, A bytes) into surface pixels of four bytes with these shifts.
void ConvertRow(const std::uint8_t* in, std::uint8_t* out, int n, unsigned rs, unsigned gs, unsigned bs, std::uint32_t a) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(in);
    auto* to = reinterpret_cast<std::uint32_t*>(out);
    if (rs == 16 && gs == 8 && bs == 0) {  // the common one: red and blue change places
        // Four pixels at a time by hand: an optimised build that is not -O3 leaves the loop
        // of unknown length a pixel at a time, and it was a fifth of an idle window's time.
        using Four = std::uint32_t __attribute__((vector_size(16)));
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            Four p;
            std::memcpy(&p, from + i, sizeof p);
            const Four q = ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu) | a;
            std::memcpy(to + i, &q, sizeof q);
        }
        for (; i < n; ++i) {
            const std::uint32_t p = from[i];  // R, G, B, A bytes: R lowest
            to[i] = ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu) | a;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = from[i];
        to[i] = ((p & 0xFFu) << rs) | (((p >> 8) & 0xFFu) << gs) | (((p >> 16) & 0xFFu) << bs) | a;
    }
}

}  // namespace

// Matches any part of the name in any case, since drivers add versions and details around it. An
// empty name gives false, which is how renderers that do not use GL pass.
bool IsSoftwareGl(std::string_view name) {
    std::string lower(name);
    // The cast to unsigned char is needed: tolower is undefined for negative values, which a plain
    // char may hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* soft : {"llvmpipe", "softpipe", "software rasterizer", "swiftshader", "swrast"}) {
        if (lower.find(soft) != std::string::npos) return true;
    }
    return false;
}

bool MayHaveGpu(const std::filesystem::path& devices) {
    std::error_code ec;
    for (const char* node : {"nvidiactl", "dxg"}) {
        if (std::filesystem::exists(devices / node, ec)) return true;
    }
    for (const auto& entry : std::filesystem::directory_iterator(devices / "dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
}

bool IsInvisibleVideoDriver(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

bool IsRotation(int degrees) { return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270; }

// Quarter turns swap the sides: 1920 by 1080 at 90 becomes 1080 by 1920. The same swap undoes
// itself, so frameSize uses it to go from the output back to the frame.
PixelSize Turned(PixelSize frame, int rotation) {
    return rotation == 90 || rotation == 270 ? PixelSize{frame.h, frame.w} : frame;
}

// Works on points, not pixel indices, so an edge maps exactly onto an edge with no minus one. For
// a 1920 by 1080 frame at 90, the picture's top right corner (1080, 0) gives the frame's (0, 0).
engine::Vec2 PictureToFrame(engine::Vec2 p, PixelSize frame, int rotation) {
    const float w = static_cast<float>(frame.w), h = static_cast<float>(frame.h);
    switch (rotation) {
        case 90: return {p.y, h - p.x};   // the frame's top edge runs down the picture's right side
        case 180: return {w - p.x, h - p.y};
        case 270: return {w - p.y, p.x};  // the frame's top edge runs up the picture's left side
        default: return p;
    }
}

// The way from frame to picture, for boxes: the corner that ends up top left is a different one
// after each turn. In a 1920 by 1080 frame at 90, {100, 200, 30, 40} becomes {840, 100, 40, 30},
// with 840 = 1080 - (200 + 40).
PresentRect FrameToPicture(const PresentRect& b, PixelSize frame, int rotation) {
    switch (rotation) {
        case 90: return {frame.h - (b.y + b.h), b.x, b.h, b.w};
        case 180: return {frame.w - (b.x + b.w), frame.h - (b.y + b.h), b.w, b.h};
        case 270: return {b.y, frame.w - (b.x + b.w), b.h, b.w};
        default: return b;
    }
}

// SDL turns a texture about the centre of its target, so the target must be the box before the
// turn: same centre, sides swapped. {0, 0, 1080, 1920} becomes {-420, 420, 1920, 1080}, which
// covers the box again once turned.
PresentRect UnturnedRect(const PresentRect& box, int rotation) {
    if (rotation != 90 && rotation != 270) return box;
    return {box.x + (box.w - box.h) / 2, box.y + (box.h - box.w) / 2, box.h, box.w};
}

namespace {

// The compositor or window manager matches the window to zelto-face.desktop by this name, and
// shows the app's icon for it; SDL would take the executable's name, which a build tree changes.
// (SDL reads these from the environment; a user's own stay.)
void NameTheApp() {
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zelto-face", 0);
    setenv("SDL_VIDEO_X11_WMCLASS", "zelto-face", 0);
    SDL_SetHint(SDL_HINT_APP_NAME, "Zelto Face");
}

}  // namespace

bool VideoAvailable(std::string* why) {
    NameTheApp();
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display) display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    // Only Wayland to open on (SDL tries X first where both are named).
    const char* x11 = std::getenv("DISPLAY");
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    const bool wayland = (!x11 || !*x11) && (!forced || !*forced || std::strstr(forced, "wayland"));
    std::string sdlVersion;
    if (wayland && SdlWaylandNeedsSeat(&sdlVersion) && WaylandHasSeat() == false) {
        if (why) *why = std::string("the Wayland compositor ") + display + " offers no input seat, and SDL " + sdlVersion + "'s Wayland video crashes without one";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = std::string("the display ") + display + " cannot be opened (" + SDL_GetError() + ")";
        return false;
    }
    // With the display gone SDL quietly takes a driver whose windows nobody sees: a run that
    // would go on forever showing nothing and writing nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && IsInvisibleVideoDriver(driver)) {
        if (why) *why = std::string("the display ") + display + " cannot be opened (SDL fell back to its " + driver + " video driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

// Letters and digits are mapped by their distance from the first, so KeyCode must keep A to Z and
// Alpha0 to Alpha9 consecutive, as SDL's codes are: SDLK_c gives A + 2. Keys without a counterpart
// give None.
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
    shared_.reset();  // on the window's display connection, which goes with the window
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool SdlWindow::Open(const std::string& title, int frameWidth, int frameHeight, std::string& error,
                     const WindowOptions& options) {
    if (!IsRotation(options.rotation)) {
        error = "a window turns by 0, 90, 180 or 270 degrees, not " + std::to_string(options.rotation);
        return false;
    }
    NameTheApp();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    rotation_ = options.rotation;
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    const PixelSize picture = Turned({frameWidth, frameHeight}, rotation_);
    pictureWidth_ = picture.w;
    pictureHeight_ = picture.h;
    // The picture's shape, no larger than most of the display.
    int w = picture.w, h = picture.h;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const double fit = std::min({1.0, 0.9 * usable.w / w, 0.9 * usable.h / h});
        w = std::max(1, static_cast<int>(w * fit));
        h = std::max(1, static_cast<int>(h * fit));
    }
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // Shown once it is made whole: fullscreen asked for before it is mapped costs no wait.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    SDL_Rect display;
    bool covers = false;
    if (options.fullscreen) {
        // A kiosk's bare X server has no window manager to make a window fullscreen: the window
        // covers the display by itself then.
        covers = SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0;
        if (covers) {
            x = display.x, y = display.y, w = display.w, h = display.h;
            flags |= SDL_WINDOW_BORDERLESS;
        }
    }
    window_ = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    if (options.fullscreen && (!covers || WindowManagerAnswers(window_))) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (options.hideCursor) SDL_ShowCursor(SDL_DISABLE);
    bool gpuless = false;
    std::string why = ProbeRenderer(gpuless);
    SDL_ShowWindow(window_);
    socket_.Open(window_);
    if (!renderer_) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        std::string notShared;
        shared_ = OpenSharedSurface(window_, &notShared);
        surfaceMode_ = shared_ || SDL_GetWindowSurface(window_) != nullptr;
        if (!shared_ && surfaceMode_) why += "; SDL's window surface: " + notShared;
        if (!surfaceMode_) {
            const std::string surfaceError = SDL_GetError();
            why += "; " + notShared + "; no window surface" +
                   (surfaceError.empty() ? std::string() : " (" + surfaceError + ")");
            // SDL's Wayland video has no native framebuffer: without shared memory the GL
            // rasteriser is then the cheapest way left to show a frame, the changed boxes still
            // the only ones uploaded.
            if (gpuless) {
                renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
                if (!renderer_) why += std::string("; the accelerated renderer again: ") + SDL_GetError();
            }
            if (!renderer_) {
                renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
                if (!renderer_) why += std::string("; no software renderer (") + SDL_GetError() + ")";
            }
        }
    }
    if (!renderer_ && !surfaceMode_) {
        error = "nothing can draw into the window: " + why;
        return false;
    }
    if (engine::Build::isDevelopment()) {
        engine::Debug::Log(std::string("Window: frames are presented ") +
                           (shared_        ? std::string(shared_->name()) + ", changed rectangles only ("
                            : surfaceMode_ ? std::string("through the window surface, changed rectangles only (")
                                           : std::string("through a streaming texture, changed boxes only (")) +
                           why + ")");
    }
    if (surfaceMode_) return true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    return MakeTexture(frameWidth, frameHeight, &error);
}

// Keeps an accelerated renderer only where a GPU draws for it; says why it did or did not.
std::string SdlWindow::ProbeRenderer(bool& gpuless) {
    // A renderer only where a GPU draws for it: SDL's first "accelerated" pick on a machine
    // without one is a software GL rasteriser, dearer than scaling into the window's surface.
    // Without a GPU the probe would only load a software rasteriser (most of the window's memory,
    // kept after it is dropped) and make SDL build the window again for OpenGL.
    std::string why;
    const bool probe = MayHaveGpu();
    gpuless = !probe;  // any accelerated renderer there is a software rasteriser's
    renderer_ = probe ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!probe) {
        why = "no GPU on this machine";
    } else if (renderer_) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        const std::string driver = info.name ? info.name : "";
        const std::string gl = driver.rfind("opengl", 0) == 0 ? GlRendererName() : "";
        if (driver == "software" || IsSoftwareGl(gl)) {
            why = "the accelerated renderer is " + driver + (gl.empty() ? "" : " on " + gl) + ", drawn without a GPU";
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            gpuless = driver != "software";
        } else {
            why = "renderer " + driver + (gl.empty() ? "" : " on " + gl);
        }
    } else {
        why = std::string("no accelerated renderer (") + SDL_GetError() + ")";
    }
    return why;
}

// The texture has the frame's size, not the picture's, because the turn happens while drawing.
// RGBA32 means bytes in the order R, G, B, A on either endianness, as Present receives them. On
// failure texture_ is null and PresentToTexture draws nothing; error may be null.
bool SdlWindow::MakeTexture(int width, int height, std::string* error) {
    if (texture_) SDL_DestroyTexture(texture_);
    // No logical size: SDL's letterbox would be black and would not turn; the box is ours.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_ && error) *error = std::string("cannot make the frame texture: ") + SDL_GetError();
    return texture_ != nullptr;
}

void SdlWindow::Present(const std::uint8_t* rgba, int width, int height) {
    const PresentRect all{0, 0, width, height};
    Present(rgba, width, height, std::span<const PresentRect>(&all, 1));
}

// Counts pixels, not window points, which differ on a high-density display. A renderer is asked
// for its own output; in surface mode the window is.
PixelSize SdlWindow::OutputSize() const {
    PixelSize out;
    if (renderer_) {
        SDL_GetRendererOutputSize(renderer_, &out.w, &out.h);
    } else if (window_) {
        SDL_GetWindowSizeInPixels(window_, &out.w, &out.h);
    }
    return out;
}

// The frame size that would fill the output without bars, turned back from picture to frame: a
// 1080 by 1920 output at 90 gives 1920 by 1080. While the output has no area the current frame
// size stands in.
PixelSize SdlWindow::frameSize() const {
    const PixelSize out = OutputSize();
    if (out.w < 1 || out.h < 1) return {frameWidth_, frameHeight_};
    return Turned(out, rotation_);
}

// Finds the largest centred box of the picture's shape. A 1920 by 1080 picture in a 1280 by 1024
// output has scale 0.667, so the box is 1280 by 720 at (0, 152). The sizes are remembered so that
// callers can tell when a new box is due.
void SdlWindow::FitBox(int outputWidth, int outputHeight) {
    outputWidth_ = outputWidth;
    outputHeight_ = outputHeight;
    const double scale = std::min(static_cast<double>(outputWidth) / pictureWidth_, static_cast<double>(outputHeight) / pictureHeight_);
    // The clamp keeps rounding from making a box wider than the output, and a very thin picture
    // from vanishing at 0.
    boxW_ = std::clamp(static_cast<int>(pictureWidth_ * scale + 0.5), 1, std::max(1, outputWidth));
    boxH_ = std::clamp(static_cast<int>(pictureHeight_ * scale + 0.5), 1, std::max(1, outputHeight));
    boxX_ = (outputWidth - boxW_) / 2;
    boxY_ = (outputHeight - boxH_) / 2;
}

bool SdlWindow::NewFrameSize(int width, int height) {
    if (width == frameWidth_ && height == frameHeight_) return false;
    frameWidth_ = width;
    frameHeight_ = height;
    const PixelSize picture = Turned({width, height}, rotation_);
    pictureWidth_ = picture.w;
    pictureHeight_ = picture.h;
    surfaceWidth_ = 0;
    outputWidth_ = 0;
    return true;
}

void SdlWindow::Present(const std::uint8_t* rgba, int width, int height, std::span<const PresentRect> changed) {
    if (!window_ || !rgba || width < 1 || height < 1) return;
    bool whole = showWhole_ || drawnInPlace_;  // a frame copied over one drawn in place is copied whole
    drawnInPlace_ = false;
    if (NewFrameSize(width, height)) {
        whole = true;
        if (renderer_ && !MakeTexture(width, height, nullptr)) return;
    }
    if (!whole && changed.empty()) return;  // the window goes on showing the same frame
    showWhole_ = false;
    ++presents_;
    if (surfaceMode_) {
        const std::uint8_t* picture = TurnPicture(rgba, changed, whole);
        PresentToSurface(picture, rotation_ == 0 ? changed : std::span<const PresentRect>(turnedRects_), whole);
        return;
    }
    PresentToTexture(rgba, changed, whole);
}

SurfacePixels SdlWindow::DrawingPixels(int width, int height) {
    if (!shared_ || !shared_->keepsPixels() || rotation_ != 0 || width < 1 || height < 1) return {};
    if (OutputSize() != PixelSize{width, height}) return {};  // scaled in with bars until the next frame fits
    const SurfacePixels p = shared_->Pixels(width, height);
    const bool packed = p.data && p.w == width && p.h == height && p.pitch == width * 4 && p.gshift == 8 &&
                        ((p.rshift == 16 && p.bshift == 0) || (p.rshift == 0 && p.bshift == 16)) &&
                        std::endian::native == std::endian::little;
    return packed ? p : SurfacePixels{};
}

void SdlWindow::PresentDrawn(int width, int height, std::span<const PresentRect> changed) {
    if (!shared_) return;
    bool whole = showWhole_;
    if (NewFrameSize(width, height)) {
        FitBox(width, height);  // the picture is the window: touches map one to one
        whole = true;
    }
    if (!whole && changed.empty()) return;
    showWhole_ = false;
    ++presents_;
    surfaceRects_.clear();
    if (whole) {
        surfaceRects_.push_back({0, 0, width, height});
    } else {
        for (const PresentRect& c : changed) {
            const int x0 = std::max(c.x, 0), y0 = std::max(c.y, 0);
            const int x1 = std::min(c.x + c.w, width), y1 = std::min(c.y + c.h, height);
            if (x1 > x0 && y1 > y0) surfaceRects_.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
    for (const SDL_Rect& r : surfaceRects_)
        bytesPresented_ += static_cast<std::uint64_t>(r.w) * static_cast<std::uint64_t>(r.h) * 4;
    drawnInPlace_ = true;
    shared_->Show(surfaceRects_);
}

// Returns rgba itself when there is no turn. Otherwise turned_ keeps the last picture between
// calls and only the changed boxes are rewritten in it, so it is right only if every change was
// passed in. turnedRects_ receives the same boxes in picture pixels.
const std::uint8_t* SdlWindow::TurnPicture(const std::uint8_t* rgba, std::span<const PresentRect> changed, bool whole) {
    if (rotation_ == 0) return rgba;
    const PixelSize frame{frameWidth_, frameHeight_};
    turned_.resize(static_cast<std::size_t>(frameWidth_) * static_cast<std::size_t>(frameHeight_) * 4);
    turnedRects_.clear();
    const PresentRect all{0, 0, frameWidth_, frameHeight_};
    const std::span<const PresentRect> boxes = whole ? std::span<const PresentRect>(&all, 1) : changed;
    // Pixels move as whole 32-bit units, so the order of the channels does not matter here.
    const auto* in = reinterpret_cast<const std::uint32_t*>(rgba);
    auto* out = reinterpret_cast<std::uint32_t*>(turned_.data());
    for (const PresentRect& c : boxes) {
        const int x0 = std::max(c.x, 0), y0 = std::max(c.y, 0);
        const int x1 = std::min(c.x + c.w, frameWidth_), y1 = std::min(c.y + c.h, frameHeight_);
        if (x1 <= x0 || y1 <= y0) continue;
        // The picture's index of frame pixel (x, y) is base + x * ax + y * ay; in tiles, so a quarter
        // turn's column-wise writes stay in the cache.
        const std::ptrdiff_t fw = frameWidth_, fh = frameHeight_, pw = pictureWidth_;
        // For a frame 4 wide and 3 high at 90, pw is 3, base 2, ax 3 and ay -1. Frame pixel (1, 0)
        // goes to index 2 + 3 = 5, which is row 1, column 2: the frame's top row runs down the
        // right side.
        std::ptrdiff_t base = 0, ax = 1, ay = pw;
        switch (rotation_) {
            case 90: base = fh - 1, ax = pw, ay = -1; break;
            case 180: base = (fh - 1) * pw + fw - 1, ax = -1, ay = -pw; break;
            case 270: base = (fw - 1) * pw, ax = -pw, ay = 1; break;
            default: break;
        }
        constexpr int kTile = 32;
        for (int ty = y0; ty < y1; ty += kTile) {
            for (int tx = x0; tx < x1; tx += kTile) {
                const int ey = std::min(ty + kTile, y1), ex = std::min(tx + kTile, x1);
                for (int x = tx; x < ex; ++x) {
                    const std::uint32_t* column = in + x;
                    std::uint32_t* to = out + base + x * ax;
                    for (int y = ty; y < ey; ++y) to[y * ay] = column[y * fw];
                }
            }
        }
        // Uses the clipped box, so the turned one lies inside the picture.
        turnedRects_.push_back(FrameToPicture({x0, y0, x1 - x0, y1 - y0}, frame, rotation_));
    }
    return turned_.data();
}

void SdlWindow::PresentToTexture(const std::uint8_t* rgba, std::span<const PresentRect> changed, bool whole) {
    if (!texture_) return;
    const int width = frameWidth_, height = frameHeight_;
    if (whole) {
        SDL_UpdateTexture(texture_, nullptr, rgba, width * 4);
        bytesPresented_ += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    } else {
        for (const PresentRect& c : changed) {
            SDL_Rect r{std::max(c.x, 0), std::max(c.y, 0), 0, 0};
            r.w = std::min(c.x + c.w, width) - r.x;
            r.h = std::min(c.y + c.h, height) - r.y;
            if (r.w <= 0 || r.h <= 0) continue;
            SDL_UpdateTexture(texture_, &r, rgba + (static_cast<std::size_t>(r.y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(r.x)) * 4, width * 4);
            bytesPresented_ += static_cast<std::uint64_t>(r.w) * static_cast<std::uint64_t>(r.h) * 4;
        }
    }
    const PixelSize out = OutputSize();
    if (out.w != outputWidth_ || out.h != outputHeight_) {
        FitBox(out.w, out.h);
        // Unscaled, each window pixel is one frame pixel: a filter would only cost (a GL
        // rasteriser without a GPU spends most of a present sampling).
        const bool unscaled = Turned({boxW_, boxH_}, rotation_) == PixelSize{frameWidth_, frameHeight_};
        SDL_SetTextureScaleMode(texture_, unscaled ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    // Bars only where the picture leaves some; the copy covers the rest.
    if (boxW_ < out.w || boxH_ < out.h) {
        SDL_SetRenderDrawColor(renderer_, border_.r, border_.g, border_.b, 255);
        SDL_RenderClear(renderer_);
    }
    const PresentRect r = UnturnedRect({boxX_, boxY_, boxW_, boxH_}, rotation_);
    const SDL_Rect to{r.x, r.y, r.w, r.h};
    SDL_RenderCopyEx(renderer_, texture_, nullptr, &to, static_cast<double>(rotation_), nullptr, SDL_FLIP_NONE);
    SDL_RenderPresent(renderer_);
}

void SdlWindow::Letterbox(int width, int height) {
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    FitBox(width, height);
    // Nearest picture pixel of each surface pixel, the same for a whole and a partial present.
    sourceColumn_.assign(static_cast<std::size_t>(width), -1);
    sourceRow_.assign(static_cast<std::size_t>(height), -1);
    for (int x = 0; x < boxW_; ++x) {
        sourceColumn_[static_cast<std::size_t>(boxX_ + x)] =
            static_cast<int>((static_cast<std::int64_t>(x) * 2 + 1) * pictureWidth_ / (2 * static_cast<std::int64_t>(boxW_)));
    }
    for (int y = 0; y < boxH_; ++y) {
        sourceRow_[static_cast<std::size_t>(boxY_ + y)] =
            static_cast<int>((static_cast<std::int64_t>(y) * 2 + 1) * pictureHeight_ / (2 * static_cast<std::int64_t>(boxH_)));
    }
}

SurfacePixels SdlWindow::PresentTarget(SDL_Surface*& surface) {
    // The pixels to write: the shared surface's, else SDL's window surface (whose format may be
    // of any size a pixel).
    SurfacePixels target;
    if (shared_) {
        const PixelSize out = OutputSize();
        target = shared_->Pixels(out.w, out.h);
    } else if ((surface = SDL_GetWindowSurface(window_)) != nullptr) {
        const SDL_PixelFormat* sf = surface->format;
        target = {static_cast<std::uint8_t*>(surface->pixels),
                  surface->pitch,
                  surface->w,
                  surface->h,
                  sf->Rshift,
                  sf->Gshift,
                  sf->Bshift,
                  sf->Amask};
    }
    return target;
}

void SdlWindow::PresentToSurface(const std::uint8_t* rgba, std::span<const PresentRect> changed, bool whole) {
    SDL_Surface* surface = nullptr;
    SurfacePixels target = PresentTarget(surface);
    if (target.w < 1 || target.h < 1 || (!target.data && !surface)) {
        showWhole_ = true;  // what changed is not shown: the next present shows it all
        return;
    }
    if (target.w != surfaceWidth_ || target.h != surfaceHeight_) {
        Letterbox(target.w, target.h);
        whole = true;
    }
    if (surface && SDL_MUSTLOCK(surface)) {
        if (SDL_LockSurface(surface) != 0) return;
        target.data = static_cast<std::uint8_t*>(surface->pixels);
    }
    if (!target.data) return;
    const SDL_PixelFormat* f = surface ? surface->format : nullptr;
    const int bytesPerPixel = f ? f->BytesPerPixel : 4;
    const bool wide = bytesPerPixel == 4;
    const std::uint32_t alpha = target.amask;
    const unsigned rs = target.rshift, gs = target.gshift, bs = target.bshift;
    auto convert = [&](const std::uint8_t* p) -> std::uint32_t {
        if (wide)
            return (static_cast<std::uint32_t>(p[0]) << rs) | (static_cast<std::uint32_t>(p[1]) << gs) |
                   (static_cast<std::uint32_t>(p[2]) << bs) | alpha;
        return SDL_MapRGB(f, p[0], p[1], p[2]);
    };
    const std::uint8_t borderRgb[3] = {border_.r, border_.g, border_.b};
    const std::uint32_t border = convert(borderRgb);
    // The usual case, four bytes a pixel and the picture unscaled in its box, goes a row at a
    // time through one loop of fixed shifts: a pixel at a time through the format was most of an
    // idle window's time.
    const bool unscaled = wide && boxW_ == pictureWidth_ && boxH_ == pictureHeight_ &&
                          std::endian::native == std::endian::little;
    // Surface pixels [x0, x1) × [y0, y1) from their frame pixels.
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* out = target.data + static_cast<std::ptrdiff_t>(y) * target.pitch;
            const int sy = sourceRow_[static_cast<std::size_t>(y)];
            if (sy < 0) {
                for (int x = x0; x < x1; ++x)
                    std::memcpy(out + static_cast<std::ptrdiff_t>(x) * bytesPerPixel, &border,
                                static_cast<std::size_t>(bytesPerPixel));
                continue;
            }
            const std::uint8_t* in = rgba + static_cast<std::size_t>(sy) * static_cast<std::size_t>(pictureWidth_) * 4;
            auto oneByOne = [&](int a, int b) {
                for (int x = a; x < b; ++x) {
                    const int sx = sourceColumn_[static_cast<std::size_t>(x)];
                    const std::uint32_t v = sx < 0 ? border : convert(in + static_cast<std::size_t>(sx) * 4);
                    std::memcpy(out + static_cast<std::ptrdiff_t>(x) * bytesPerPixel, &v,
                                static_cast<std::size_t>(bytesPerPixel));
                }
            };
            if (!unscaled) {
                oneByOne(x0, x1);
                continue;
            }
            // The bars either side one by one, the picture between them a row at once.
            const int from = std::clamp(x0, boxX_, boxX_ + boxW_), to = std::clamp(x1, from, boxX_ + boxW_);
            oneByOne(x0, from);
            ConvertRow(in + static_cast<std::size_t>(from - boxX_) * 4, out + static_cast<std::ptrdiff_t>(from) * 4,
                       to - from, rs, gs, bs, alpha);
            oneByOne(to, x1);
        }
    };
    surfaceRects_.clear();
    if (whole) {
        fill(0, 0, target.w, target.h);
        surfaceRects_.push_back({0, 0, target.w, target.h});
        bytesPresented_ += static_cast<std::uint64_t>(frameWidth_) * static_cast<std::uint64_t>(frameHeight_) * 4;
    } else {
        const double sx = static_cast<double>(boxW_) / pictureWidth_, sy = static_cast<double>(boxH_) / pictureHeight_;
        for (const PresentRect& c : changed) {
            const int fx0 = std::max(c.x, 0), fy0 = std::max(c.y, 0);
            const int fx1 = std::min(c.x + c.w, pictureWidth_), fy1 = std::min(c.y + c.h, pictureHeight_);
            if (fx1 <= fx0 || fy1 <= fy0) continue;
            // Every surface pixel whose frame pixel lies in the box, and a pixel more each side.
            const int x0 = std::max(0, boxX_ + static_cast<int>(fx0 * sx) - 1);
            const int x1 = std::min(target.w, boxX_ + static_cast<int>(fx1 * sx) + 2);
            const int y0 = std::max(0, boxY_ + static_cast<int>(fy0 * sy) - 1);
            const int y1 = std::min(target.h, boxY_ + static_cast<int>(fy1 * sy) + 2);
            if (x1 <= x0 || y1 <= y0) continue;
            fill(x0, y0, x1, y1);
            surfaceRects_.push_back({x0, y0, x1 - x0, y1 - y0});
            bytesPresented_ += static_cast<std::uint64_t>(fx1 - fx0) * static_cast<std::uint64_t>(fy1 - fy0) * 4;
        }
    }
    if (shared_) {
        shared_->Show(surfaceRects_);
        return;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!surfaceRects_.empty()) SDL_UpdateWindowSurfaceRects(window_, surfaceRects_.data(), static_cast<int>(surfaceRects_.size()));
}

// In an 800 by 600 point window with 1600 by 1200 pixels, showing an unturned frame of that size,
// (400, 100) becomes pixel (800, 200) and then (800, 1000) counted from the bottom.
engine::Vec2 SdlWindow::ToFrame(float x, float y) const {
    // Window points -> the window's pixels -> the picture in its box -> the frame, turned back.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const PixelSize out = OutputSize();
    // Sizes of zero skip their step, so nothing divides by zero.
    if (ww > 0 && wh > 0 && out.w > 0 && out.h > 0) {
        x *= static_cast<float>(out.w) / static_cast<float>(ww);
        y *= static_cast<float>(out.h) / static_cast<float>(wh);
    }
    if (boxW_ > 0 && boxH_ > 0) {
        x = (x - static_cast<float>(boxX_)) * static_cast<float>(pictureWidth_) / static_cast<float>(boxW_);
        y = (y - static_cast<float>(boxY_)) * static_cast<float>(pictureHeight_) / static_cast<float>(boxH_);
    }
    // A pointer over the bars counts as being on the picture's nearest edge. Clamping comes before
    // the turn, while the limits are still the picture's.
    x = std::clamp(x, 0.0f, static_cast<float>(pictureWidth_));
    y = std::clamp(y, 0.0f, static_cast<float>(pictureHeight_));
    const engine::Vec2 f = PictureToFrame({x, y}, {frameWidth_, frameHeight_}, rotation_);
    return {f.x, static_cast<float>(frameHeight_) - f.y};  // the engine counts from the bottom
}

// SDL gives fingers as fractions of the window, 0 to 1; scaled to window points they can take the
// mouse's path.
engine::Vec2 SdlWindow::FingerToFrame(float nx, float ny) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return ToFrame(nx * static_cast<float>(ww), ny * static_cast<float>(wh));
}

void SdlWindow::DeliverMessages() {
    // SDL's pump only when the display sent something, and a few times a second anyway for what
    // SDL looks after besides (a signal's quit, a focus change it has yet to settle, the screen
    // saver); events SDL was given otherwise wait in its queue.
    const std::uint64_t ticks = SDL_GetTicks64();
    const bool came = watched_ && socket_.known() ? sent_ || socket_.Queued() : socket_.Pending();
    watched_ = sent_ = false;
    if (came || ticks - lastPump_ >= kPumpAnywayMs) {
        SDL_PumpEvents();
        lastPump_ = ticks;
    }
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(e);
    touches_.Publish();
    if (const PixelSize now = frameSize(); !(now == reported_) && now.w > 0 && now.h > 0) {
        reported_ = now;
        if (onFrameSize) onFrameSize(now);
    }
}

void SdlWindow::Wait(int milliseconds) {
    const std::uint64_t start = SDL_GetTicks64();
    sent_ = socket_.Wait(milliseconds);
    watched_ = true;
    // Something came: it waits for the frame, as it would have in the socket.
    const auto spent = static_cast<std::int64_t>(SDL_GetTicks64() - start);
    if (sent_ && spent < milliseconds) SDL_Delay(static_cast<Uint32>(milliseconds - spent));
}

void SdlWindow::Handle(const SDL_Event& e) {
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
                    touches_.Press(kMousePointer, at, 1.0f, e.button.clicks);
                } else {
                    touches_.Release(kMousePointer, at);
                }
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const engine::Vec2 at = ToFrame(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            engine::Input::SetMousePosition(at);
            touches_.Move(kMousePointer, at);
            break;
        }
        case SDL_MOUSEWHEEL: {
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            engine::Input::AddScroll({flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
            break;
        }
        case SDL_FINGERDOWN:
            touches_.Press(Pointer(e.tfinger.fingerId), FingerToFrame(e.tfinger.x, e.tfinger.y), e.tfinger.pressure);
            break;
        case SDL_FINGERMOTION:
            touches_.Move(Pointer(e.tfinger.fingerId), FingerToFrame(e.tfinger.x, e.tfinger.y), e.tfinger.pressure);
            break;
        case SDL_FINGERUP:
            touches_.Release(Pointer(e.tfinger.fingerId), FingerToFrame(e.tfinger.x, e.tfinger.y));
            break;
        default: break;
    }
}

}  // namespace platform::sdl
