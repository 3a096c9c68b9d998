#pragma once
// A desktop window that shows the rendered frame, scaled to the window with its shape kept, and
// turns the window's events into the engine's input between frames: the mouse and touch screens
// as touches (tap count, pressure), the mouse also as pointer button and position, keys as keys.
// Closing the window asks the app to quit.
//
// The window is resizable and may be shown turned (a panel mounted sideways): the frame that
// fills it is frameSize(), and onFrameSize says when that changes so the app can draw at the new
// size. Until it does, the old frame is scaled in with bars in the border colour (the app's
// background), never black ones.
//
// Presenting costs what changed: only the boxes the caller says changed are uploaded, and a frame
// with none is not presented at all (the window keeps showing the last one, and is shown whole
// again after it was uncovered or resized). Where the only "accelerated" renderer is a software
// GL rasteriser (no GPU), or none exists, the frame is scaled into pixels the display server
// reads itself (memory shared with the X server or the Wayland compositor, SharedSurface.h; else
// SDL's window surface) and just the changed rectangles are pushed; otherwise, and on a Wayland
// compositor without shared memory, a streaming texture is updated box by box. The choice is
// logged in development builds. On X11 a frame that fills the window as it is can skip the copy:
// it is drawn straight into the image shared with the server (DrawingPixels, PresentDrawn).
//
#include <SDL.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/TouchTracker.h"
#include "platform/sdl/DisplaySocket.h"
#include "platform/sdl/SharedSurface.h"

namespace platform::sdl {

// True when a display is there to open a window on: $DISPLAY or $WAYLAND_DISPLAY is set and
// SDL's video starts on a driver that shows something. The video stays started when it does.
// When a display is named but cannot be opened (SDL fell back to a driver that shows nothing),
// why says so in one line.
bool VideoAvailable(std::string* why = nullptr);

// SDL's video drivers that open windows nobody sees.
bool IsInvisibleVideoDriver(std::string_view driver);

// How the window is shown: --fullscreen, --hide-cursor, --rotate.
struct WindowOptions {
    bool fullscreen = false;  // desktop fullscreen: the display's size, no mode change
    bool hideCursor = false;
    int rotation = 0;         // degrees clockwise the picture is turned on the screen: 0, 90, 180, 270
};

bool IsRotation(int degrees);  // 0, 90, 180 or 270

// The engine's key for an SDL key; KeyCode::None for keys the engine does not know.
engine::KeyCode KeyFromSdl(SDL_Keycode key);

// A changed box of the frame, in frame pixels from the top left.
struct PresentRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Pixel sizes.
struct PixelSize {
    int w = 0, h = 0;
    friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The picture's size for a frame turned by rotation degrees (sides swapped at 90 and 270).
PixelSize Turned(PixelSize frame, int rotation);
// A point on the shown picture (pixels from its top left) -> the frame's point (from its top left).
engine::Vec2 PictureToFrame(engine::Vec2 picture, PixelSize frame, int rotation);
// A box of the frame -> the same pixels' box on the shown picture.
PresentRect FrameToPicture(const PresentRect& box, PixelSize frame, int rotation);

// Where a copy turned by rotation about its middle goes so that, turned, it covers box (SDL turns
// a texture about the middle of the rectangle it is given, which has the frame's own shape).
PresentRect UnturnedRect(const PresentRect& box, int rotation);

// True when an OpenGL renderer's name is a software rasteriser's (no GPU behind it).
bool IsSoftwareGl(std::string_view rendererName);
// False when the device folder (/dev) holds no GPU's node (DRM, NVIDIA's, WSL's): every OpenGL
// there is a software rasteriser, which the window would turn down anyway.
bool MayHaveGpu(const std::filesystem::path& devices = "/dev");

class SdlWindow final : public engine::MessagePump {
public:
    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow() override;

    // A window of about frameWidth x frameHeight (smaller when the display is; sides swapped when
    // turned), titled title. False, with a message, when it cannot be made.
    bool Open(const std::string& title, int frameWidth, int frameHeight, std::string& error,
              const WindowOptions& options = {});

    // Shows one frame: RGBA bytes, rows from the top, width x height.
    void Present(const std::uint8_t* rgba, int width, int height);
    // Shows the frame where it changed: only the boxes in changed are new (none: nothing is
    // presented, unless the window needs showing whole again). Boxes are limited to the frame.
    void Present(const std::uint8_t* rgba, int width, int height, std::span<const PresentRect> changed);

    // Pixels a frame of width x height can be drawn straight into, with no copy on the way to
    // the display: where the window shows such a frame as it is (its own pixels, unturned)
    // through an image shared with the X server, four bytes a pixel, rows without padding, red
    // and blue at shifts 16 and 0 or 0 and 16. Empty (no data) otherwise: then Present copies.
    // The pixels hold what was drawn in them while data and made stay the same.
    SurfacePixels DrawingPixels(int width, int height);
    // Shows the pixels DrawingPixels gave where they changed, as Present does a frame.
    void PresentDrawn(int width, int height, std::span<const PresentRect> changed);

    // The frame size that fills the window without bars: its pixels, turned back.
    PixelSize frameSize() const;
    void SetBorderColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) { border_ = {r, g, b}; showWhole_ = true; }
    int rotation() const { return rotation_; }

    bool usesWindowSurface() const { return surfaceMode_; }
    bool usesSharedSurface() const { return shared_ != nullptr; }
    std::uint64_t bytesPresented() const { return bytesPresented_; }  // frame bytes uploaded so far
    std::uint64_t presents() const { return presents_; }              // frames actually presented
    bool closeRequested() const { return closeRequested_; }
    SDL_Window* window() const { return window_; }

    std::function<void(bool focused)> onFocus;   // the window gained or lost the keyboard focus
    std::function<void(bool paused)> onPause;    // minimised (true) or shown again (false)
    std::function<void(PixelSize frame)> onFrameSize;  // the window's size changed: frameSize() is this now

    // engine::MessagePump: takes every waiting event, then publishes the frame's touches.
    void DeliverMessages() override;
    // The frame loop's sleep until its next frame is due, watching the display meanwhile: what
    // the server sends wakes nobody early, and the next DeliverMessages knows that it came
    // without asking the socket again (one system call less a frame, cold after the sleep).
    void Wait(int milliseconds);

private:
    engine::Vec2 ToFrame(float windowX, float windowY) const;        // window points -> engine pixels
    engine::Vec2 FingerToFrame(float normalX, float normalY) const;  // 0..1 of the window -> engine pixels
    void Handle(const SDL_Event& e);
    bool MakeTexture(int width, int height, std::string* error);
    PixelSize OutputSize() const;  // the window's drawing pixels
    void FitBox(int outputWidth, int outputHeight);  // the picture's place in the window, kept shape
    bool NewFrameSize(int width, int height);        // true when it is new: the letterbox is made again
    const std::uint8_t* TurnPicture(const std::uint8_t* rgba, std::span<const PresentRect> changed, bool whole);
    void PresentToSurface(const std::uint8_t* rgba, std::span<const PresentRect> changed, bool whole);
    // Where the pixels go: the shared surface, else SDL's window surface (then set, else null).
    SurfacePixels PresentTarget(SDL_Surface*& surface);
    std::string ProbeRenderer(bool& gpuless);  // gpuless: an accelerated renderer would be software
    void Letterbox(int width, int height);     // the surface's scale maps for the picture
    void PresentToTexture(const std::uint8_t* rgba, std::span<const PresentRect> changed, bool whole);
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<SharedSurface> shared_;  // where the display server reads the pixels itself
    DisplaySocket socket_;                   // SDL's events are pumped when it has something
    std::uint64_t lastPump_ = 0;             // SDL_GetTicks64 of the last pump
    bool watched_ = false, sent_ = false;    // Wait watched the socket since; and it had something
    static constexpr std::uint64_t kPumpAnywayMs = 100;
    int frameWidth_ = 0, frameHeight_ = 0;
    int pictureWidth_ = 0, pictureHeight_ = 0;       // the frame as shown, turned
    int rotation_ = 0;
    struct {
        std::uint8_t r = 0, g = 0, b = 0;
    } border_;
    PixelSize reported_;                             // the frame size last told to onFrameSize
    std::vector<std::uint8_t> turned_;               // the turned picture (surface mode, turned)
    std::vector<PresentRect> turnedRects_;
    bool surfaceMode_ = false;
    bool showWhole_ = true;                  // uncovered, resized or new: the next present is whole
    bool drawnInPlace_ = false;              // the last frame shown was drawn in the shared image
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    int outputWidth_ = 0, outputHeight_ = 0;         // the window pixels the box was fitted to
    int boxX_ = 0, boxY_ = 0, boxW_ = 0, boxH_ = 0;  // the picture's place in the window's pixels
    std::vector<int> sourceColumn_, sourceRow_;      // surface pixel -> picture pixel (-1: border)
    std::vector<SDL_Rect> surfaceRects_;
    std::uint64_t bytesPresented_ = 0, presents_ = 0;
    bool closeRequested_ = false;
    engine::TouchTracker touches_;  // the mouse is pointer -1
};

}  // namespace platform::sdl
