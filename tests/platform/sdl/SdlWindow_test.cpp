// The window without a display: SDL's dummy video driver stands in for one.

#include "platform/sdl/SdlWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "engine/Input.h"

namespace platform::sdl {
namespace {

// Letters and digits are checked at both ends of their range. A key the engine has no code for,
// such as F5 here, comes out as None rather than as some neighbouring key.
TEST(SdlKeys, MapOntoTheEngineKeys) {
    EXPECT_EQ(KeyFromSdl(SDLK_ESCAPE), engine::KeyCode::Escape);
    EXPECT_EQ(KeyFromSdl(SDLK_AC_BACK), engine::KeyCode::Escape);  // a phone's back key
    EXPECT_EQ(KeyFromSdl(SDLK_SPACE), engine::KeyCode::Space);
    EXPECT_EQ(KeyFromSdl(SDLK_KP_ENTER), engine::KeyCode::Return);
    EXPECT_EQ(KeyFromSdl(SDLK_a), engine::KeyCode::A);
    EXPECT_EQ(KeyFromSdl(SDLK_z), engine::KeyCode::Z);
    EXPECT_EQ(KeyFromSdl(SDLK_0), engine::KeyCode::Alpha0);
    EXPECT_EQ(KeyFromSdl(SDLK_9), engine::KeyCode::Alpha9);
    EXPECT_EQ(KeyFromSdl(SDLK_DOWN), engine::KeyCode::DownArrow);
    EXPECT_EQ(KeyFromSdl(SDLK_F5), engine::KeyCode::None);
}

// PictureToFrame goes from a point of the turned picture back to the frame, which is the way a
// click has to travel. FrameToPicture goes the other way for boxes, so the two are checked against
// each other.
TEST(SdlWindowTurn, APictureTurnedClockwiseMapsItsCornersBackOntoTheFrame) {
    // A 40 x 20 frame. Picture corners, from its top left, and the frame point each one shows.
    const PixelSize frame{40, 20};
    struct Case {
        int rotation;
        PixelSize picture;
        engine::Vec2 topLeft, topRight, bottomLeft;  // of the picture, as frame points from the frame's top left
    };
    // At 90 degrees a picture point (x, y) shows the frame point (y, 20 - x). The picture's top
    // left (0, 0) therefore shows (0, 20), the frame's bottom left, and its top right (20, 0)
    // shows (0, 0).
    const Case cases[] = {
        {0, {40, 20}, {0, 0}, {40, 0}, {0, 20}},
        {90, {20, 40}, {0, 20}, {0, 0}, {40, 20}},   // the frame's top edge is the picture's right side
        {180, {40, 20}, {40, 20}, {0, 20}, {40, 0}},
        {270, {20, 40}, {40, 0}, {40, 20}, {0, 0}},  // the frame's top edge is the picture's left side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const PixelSize picture = Turned(frame, c.rotation);
        EXPECT_EQ(picture, c.picture);
        auto at = [&](float x, float y) { return PictureToFrame({x, y}, frame, c.rotation); };
        // Exact comparison is fine for these floats, as the corners are small whole numbers.
        auto same = [](engine::Vec2 a, engine::Vec2 b) { return a.x == b.x && a.y == b.y; };
        EXPECT_TRUE(same(at(0, 0), c.topLeft));
        EXPECT_TRUE(same(at(static_cast<float>(picture.w), 0), c.topRight));
        EXPECT_TRUE(same(at(0, static_cast<float>(picture.h)), c.bottomLeft));
        // A box of the frame lands where its corner points land.
        const PresentRect box{5, 2, 10, 4};
        // At 90 degrees the box {5, 2, 10, 4} becomes {14, 5, 4, 10}: its sides swap, and its left
        // edge is 20 - (2 + 4) = 14.
        const PresentRect shown = FrameToPicture(box, frame, c.rotation);
        EXPECT_EQ(shown.w * shown.h, box.w * box.h);
        const engine::Vec2 a = at(static_cast<float>(shown.x), static_cast<float>(shown.y));
        const engine::Vec2 b = at(static_cast<float>(shown.x + shown.w), static_cast<float>(shown.y + shown.h));
        // A turn changes which corner comes first, so min and max put the two mapped corners back
        // in order. At 90 degrees (14, 5) maps to (5, 6) and (18, 15) to (15, 2), which span x 5
        // to 15 and y 2 to 6, the box again.
        EXPECT_EQ(std::min(a.x, b.x), box.x);
        EXPECT_EQ(std::max(a.x, b.x), box.x + box.w);
        EXPECT_EQ(std::min(a.y, b.y), box.y);
        EXPECT_EQ(std::max(a.y, b.y), box.y + box.h);
    }
    // The texture's rectangle, turned about its middle, covers the picture's box.
    for (int rotation : {0, 90, 180, 270}) {
        const PresentRect box{10, 20, 100, 200};
        const PresentRect r = UnturnedRect(box, rotation);
        // Comparing twice the middle keeps the sum in whole numbers. For a quarter turn of this
        // box the rectangle is 200 x 100 about the middle (60, 120), so it starts at (-40, 70). A
        // negative x is right here, because the rectangle only fits the box once it has been
        // turned.
        EXPECT_EQ(r.x * 2 + r.w, box.x * 2 + box.w) << rotation << ": same middle";
        EXPECT_EQ(r.y * 2 + r.h, box.y * 2 + box.h) << rotation;
        const PixelSize turned = Turned({r.w, r.h}, rotation);
        EXPECT_EQ(turned, (PixelSize{box.w, box.h})) << rotation;
    }
    EXPECT_TRUE(IsRotation(270));
    EXPECT_FALSE(IsRotation(45));
    // A quarter turn the other way has to be given as 270. Negative angles are refused, not
    // wrapped round.
    EXPECT_FALSE(IsRotation(-90));
}

// KMSDRM counts as visible although it needs no window system, since it draws straight to the
// screen.
TEST(SdlVideoDrivers, TheOnesThatShowNothingAreKnown) {
    EXPECT_TRUE(IsInvisibleVideoDriver("offscreen"));
    EXPECT_TRUE(IsInvisibleVideoDriver("dummy"));
    EXPECT_FALSE(IsInvisibleVideoDriver("x11"));
    EXPECT_FALSE(IsInvisibleVideoDriver("wayland"));
    EXPECT_FALSE(IsInvisibleVideoDriver("KMSDRM"));
}

TEST(SdlGpuNodes, AnyGpuNodeKeepsTheRendererProbe) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("zelto-gpu-nodes-" + std::to_string(getpid()));
    const struct {
        std::vector<std::string> nodes;
        bool gpu;
    } cases[] = {
        {{}, false},
        {{"null", "dri/by-path"}, false},
        {{"dri/renderD128"}, true},
        {{"dri/card0"}, true},
        {{"nvidiactl"}, true},
        {{"dxg"}, true},
    };
    // Each case starts from an emptied directory, or a node left by the case before could decide
    // the answer. The nodes are ordinary files, so the answer has to come from their names and
    // places. The dri directory alone is not enough: an entry such as by-path in it does not count
    // as a GPU.
    for (const auto& c : cases) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        for (const std::string& n : c.nodes) {
            // Some nodes lie in a subdirectory, and opening an ofstream does not create the
            // directories on the way.
            std::filesystem::create_directories((root / n).parent_path());
            std::ofstream(root / n).put('x');
        }
        EXPECT_EQ(MayHaveGpu(root), c.gpu) << (c.nodes.empty() ? "(none)" : c.nodes.front());
    }
    std::filesystem::remove_all(root);
}

// Opens a 200 x 100 window on the dummy driver for each test. Tests queue SDL events with Push or
// Mouse, then call Frame to have the window turn them into engine input, and look at the result
// through engine::Input or the window itself. Nothing queued shows up before Frame is called.
class DummyVideo : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its driver when the video subsystem starts, so the variable has to be set
        // before that.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        std::string error;
        ASSERT_TRUE(window.Open("test", 200, 100, error)) << error;
        // Input is reached through static calls and shared by the whole process, so it is cleared
        // on both sides of each test. Otherwise a key or touch left held by one test would show up
        // in the next.
        engine::Input::Reset();
        engine::Screen::SetSize(200, 100);
    }
    void TearDown() override { engine::Input::Reset(); }

    // SDL copies the event into its queue, so passing a local one is fine. The result is 1 only
    // when the event was queued; 0 means a filter dropped it and a negative value is an error.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Takes x and y as SDL counts them, from the window's top left. The engine counts y from the
    // bottom, so the expected values in the tests are flipped.
    void Mouse(Uint32 type, int x, int y, Uint8 clicks = 1) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window.window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    void Frame() {
        // The old frame is ended before new events are delivered, so what this call delivers is
        // still fresh when the test looks at it. A key pressed in one Frame is no longer just
        // pressed after the next.
        engine::Input::EndFrame();
        window.DeliverMessages();
    }

    SdlWindow window;
};

// Press and release are both queued before the first Frame, yet the release only shows in the
// second. Without that delay a quick click would begin and end in one frame and its Began phase
// could be missed.
TEST_F(DummyVideo, AClickIsATouchThatBeginsAndEndsInLaterFramesCountedFromTheBottom) {
    Mouse(SDL_MOUSEBUTTONDOWN, 50, 20, 2);
    Mouse(SDL_MOUSEBUTTONUP, 50, 20, 2);
    Frame();
    ASSERT_EQ(engine::Input::touchCount(), 1);
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Began);
    EXPECT_EQ(engine::Input::GetTouch(0).tapCount, 2);
    EXPECT_FLOAT_EQ(engine::Input::GetTouch(0).position.x, 50);
    EXPECT_FLOAT_EQ(engine::Input::GetTouch(0).position.y, 80);  // 20 from the top of 100
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));

    Frame();
    // The touch is still counted in the frame in which it ends and is gone one frame later.
    ASSERT_EQ(engine::Input::touchCount(), 1);
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Ended);
    Frame();
    EXPECT_EQ(engine::Input::touchCount(), 0);
}

TEST_F(DummyVideo, TouchScreenFingersAreTouchesNumberedFromZero) {
    // SDL's finger ids can be any number and its positions are fractions of the window. On this
    // 200 x 100 window (0.25, 0.2) becomes x = 0.25 * 200 = 50 and y = (1 - 0.2) * 100 = 80.
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y, float pressure = 1) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;  // 0..1 of the window
        e.tfinger.y = y;
        e.tfinger.pressure = pressure;
        e.tfinger.windowID = SDL_GetWindowID(window.window());
        Push(e);
    };
    auto touches = [] {
        std::vector<std::tuple<int, engine::TouchPhase, float, float, float>> out;
        for (int i = 0; i < engine::Input::touchCount(); ++i) {
            const engine::Touch& t = engine::Input::GetTouch(i);
            out.emplace_back(t.fingerId, t.phase, t.position.x, t.position.y, t.pressure);
        }
        return out;
    };
    using P = engine::TouchPhase;
    using T = std::tuple<int, P, float, float, float>;

    finger(SDL_FINGERDOWN, 4001, 0.25f, 0.2f, 0.5f);
    finger(SDL_FINGERDOWN, 4002, 0.5f, 0.5f);
    Frame();
    EXPECT_EQ(touches(), (std::vector<T>{{0, P::Began, 50, 80, 0.5f}, {1, P::Began, 100, 50, 1}}));
    finger(SDL_FINGERMOTION, 4001, 0.75f, 0.2f, 0.25f);
    Frame();
    // The second finger sent no event in this frame. It stays in the list as Stationary with its
    // last position and pressure.
    EXPECT_EQ(touches(), (std::vector<T>{{0, P::Moved, 150, 80, 0.25f}, {1, P::Stationary, 100, 50, 1}}));
    finger(SDL_FINGERUP, 4001, 1, 0);
    Frame();
    // The release moves the touch to where the finger left, but its pressure stays at the last
    // 0.25, although the release event itself carries 1.
    EXPECT_EQ(touches(), (std::vector<T>{{0, P::Ended, 200, 100, 0.25f}, {1, P::Stationary, 100, 50, 1}}));
    // Finger 4001 has gone, so the new finger takes its number 0, while the finger still down
    // keeps number 1.
    finger(SDL_FINGERDOWN, 4003, 0, 1);
    Frame();
    EXPECT_EQ(touches(), (std::vector<T>{{0, P::Began, 0, 0, 1}, {1, P::Stationary, 100, 50, 1}})) << "the freed id comes back";
    EXPECT_FALSE(engine::Input::GetMouseButton(0)) << "a finger is no mouse button";
}

TEST_F(DummyVideo, KeysAreHeldUntilReleasedAndClosingTheWindowAsksToQuit) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    Push(key);
    Frame();
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Space));
    Frame();
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Space));
    EXPECT_TRUE(engine::Input::GetKey(engine::KeyCode::Space));
    // The same event is sent again with only its type changed, so the key is sure to match the one
    // pressed.
    key.type = SDL_KEYUP;
    Push(key);
    Frame();
    EXPECT_FALSE(engine::Input::GetKey(engine::KeyCode::Space));

    EXPECT_FALSE(window.closeRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Frame();
    EXPECT_TRUE(window.closeRequested());
}

// Touch positions follow the size of the frame last presented. A click at y = 0 gives 150 - 0 =
// 150, where the 200 x 100 frame the window opened with would give 100.
TEST_F(DummyVideo, PresentingAFrameOfAnotherSizeFollowsIt) {
    std::vector<std::uint8_t> pixels(300 * 150 * 4, 128);
    window.Present(pixels.data(), 300, 150);
    Mouse(SDL_MOUSEBUTTONDOWN, 299, 0);
    Frame();
    ASSERT_EQ(engine::Input::touchCount(), 1);
    EXPECT_FLOAT_EQ(engine::Input::GetTouch(0).position.y, 150);  // the top edge of the new frame
}

TEST_F(DummyVideo, OnlyTheChangedBoxesArePresentedAndAnUnchangedFrameNotAtAll) {
    // The checks below read pixels back from the window surface, so they need the window to draw
    // by that path and not through a renderer.
    ASSERT_TRUE(window.usesWindowSurface()) << "the dummy driver has no accelerated renderer";
    std::vector<std::uint8_t> pixels(200 * 100 * 4);
    auto paint = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Pixels are four bytes each, row after row from the top: (20, 20) starts at byte (20 *
        // 200 + 20) * 4 = 16080.
        std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 200 + static_cast<std::size_t>(x)) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    };
    auto shown = [&](int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(window.window());
        std::uint32_t v = 0;
        // Rows are stepped by pitch, since a surface may pad them, and only as many bytes are
        // copied as its format uses. SDL_GetRGB then sorts out the channel order, so the test does
        // not depend on the driver's pixel format.
        std::memcpy(&v, static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        return std::vector<int>{r, g, b};
    };
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) paint(x, y, 200, 0, 0);
    window.Present(pixels.data(), 200, 100, {});
    EXPECT_EQ(window.presents(), 1u) << "a new window is shown whole, changed or not";
    EXPECT_EQ(shown(150, 50), (std::vector<int>{200, 0, 0}));

    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) paint(x, y, 0, 180, 0);
    paint(20, 20, 10, 20, 30);  // each channel lands in its own place
    paint(150, 50, 0, 0, 90);  // not said to have changed: stays as shown
    const PresentRect box{10, 10, 20, 20};
    // The box covers 10 to 29 both ways, so (10, 10) and (29, 29) are its outermost pixels. The
    // blue pixel at (150, 50) lies outside and must not reach the window.
    window.Present(pixels.data(), 200, 100, std::span<const PresentRect>(&box, 1));
    EXPECT_EQ(shown(10, 10), (std::vector<int>{0, 180, 0}));
    EXPECT_EQ(shown(29, 29), (std::vector<int>{0, 180, 0}));
    EXPECT_EQ(shown(20, 20), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(shown(150, 50), (std::vector<int>{200, 0, 0}));
    // The whole first frame and then the box alone: 20000 + 400 pixels of four bytes, 81600 bytes.
    EXPECT_EQ(window.bytesPresented(), (200u * 100 + 20 * 20) * 4);

    window.Present(pixels.data(), 200, 100, {});
    EXPECT_EQ(window.presents(), 2u) << "nothing changed, nothing presented";
}

// The surface's pixel at x, y as r, g, b.
std::vector<int> Shown(SDL_Window* window, int x, int y) {
    // Fetched anew on every call, because SDL invalidates the window surface when the window is
    // resized.
    SDL_Surface* s = SDL_GetWindowSurface(window);
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return {r, g, b};
}

TEST_F(DummyVideo, AResizedWindowAsksForAFrameOfItsSizeAndShowsBarsInTheBorderColourUntilThen) {
    std::vector<PixelSize> asked;
    window.onFrameSize = [&](PixelSize s) { asked.push_back(s); };
    Frame();
    // The first Frame reports the opening size without any resize, so a listener learns the size
    // to draw at from the start.
    ASSERT_EQ(asked, (std::vector<PixelSize>{{200, 100}}));  // the window as it opened
    SDL_SetWindowSize(window.window(), 100, 100);
    Frame();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back(), (PixelSize{100, 100}));
    EXPECT_EQ(window.frameSize(), (PixelSize{100, 100}));

    // The old 200 x 100 frame, before the app draws at the new size: bars above and below.
    window.SetBorderColour(10, 20, 30);
    std::vector<std::uint8_t> pixels(200 * 100 * 4, 255);
    window.Present(pixels.data(), 200, 100);
    // The 200 x 100 frame is halved to 100 x 50 to fit the square window, which leaves 25 rows
    // above and 25 below. Row 5 is in the upper bar and row 50 in the picture.
    EXPECT_EQ(Shown(window.window(), 50, 5), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Shown(window.window(), 50, 50), (std::vector<int>{255, 255, 255}));
    Frame();
    EXPECT_EQ(asked.size(), 2u) << "no new size, no new ask";
}

// The fixture opens its window unturned, so this test sets up SDL and clears the input itself.
TEST(SdlWindowTurned, ThePictureAndTheTouchesTurnTogether) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    engine::Input::Reset();
    SdlWindow window;
    std::string error;
    // A 200 x 100 frame shown turned a quarter clockwise: the window is 100 wide, 200 high.
    ASSERT_TRUE(window.Open("turned", 200, 100, error, WindowOptions{false, false, 90})) << error;
    int w = 0, h = 0;
    SDL_GetWindowSize(window.window(), &w, &h);
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 200);
    // The app goes on drawing a 200 x 100 frame; only the window has its sides swapped.
    EXPECT_EQ(window.frameSize(), (PixelSize{200, 100}));

    std::vector<std::uint8_t> pixels(200 * 100 * 4, 0);
    std::uint8_t* topLeft = &pixels[0];  // the frame's top left pixel, red
    topLeft[0] = 255, topLeft[3] = 255;
    window.Present(pixels.data(), 200, 100);
    // Pixel (0, 0) of the frame goes to column 100 - 1 = 99 of row 0. The window's top left shows
    // the frame's bottom left, which is still black.
    EXPECT_EQ(Shown(window.window(), 99, 0), (std::vector<int>{255, 0, 0})) << "the frame's top left is the window's top right";
    EXPECT_EQ(Shown(window.window(), 0, 0), (std::vector<int>{0, 0, 0}));

    // A click near the window's top right is near the frame's top left.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(window.window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    e.button.x = 90;
    e.button.y = 20;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    window.DeliverMessages();
    ASSERT_EQ(engine::Input::touchCount(), 1);
    // The window point (90, 20) maps back to (20, 100 - 90) = (20, 10) from the frame's top left,
    // and the flip to counting from the bottom makes y 90.
    EXPECT_FLOAT_EQ(engine::Input::GetTouch(0).position.x, 20);
    EXPECT_FLOAT_EQ(engine::Input::GetTouch(0).position.y, 90);  // 10 from the top of 100
    engine::Input::Reset();
}

TEST(SdlWindowPath, SoftwareGlIsToldFromAGpu) {
    EXPECT_TRUE(IsSoftwareGl("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(IsSoftwareGl("Software Rasterizer"));
    EXPECT_TRUE(IsSoftwareGl("Google SwiftShader"));
    EXPECT_FALSE(IsSoftwareGl("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    // A hardware driver may name LLVM too, so that word alone must not mark a renderer as
    // software.
    EXPECT_FALSE(IsSoftwareGl("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"));
}

}  // namespace
}  // namespace platform::sdl
