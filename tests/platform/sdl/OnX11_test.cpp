// The window on a real X server (an Xvfb of the test's own): the frame goes through the image
// shared with the server, and what the server shows is read back from the window; SDL's events
// are pumped when the server sent something.

#include "platform/sdl/DisplaySocket.h"
#include "platform/sdl/SdlWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// SDL's X11 driver starts libdbus (screen saver, input methods), which keeps a buffer for the
// process's life; that is libdbus's own, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace platform::sdl {
namespace {

// Xvfb on a display it picks itself; no display when it is not installed.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[16] = {};
        std::size_t got = 0;
        while (pid_ > 0 && got < sizeof buffer - 1) {
            const ssize_t n = read(fds[0], buffer + got, sizeof buffer - 1 - got);
            if (n <= 0 || buffer[got + static_cast<std::size_t>(n) - 1] == '\n') {
                if (n > 0) got += static_cast<std::size_t>(n);
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        close(fds[0]);
        if (got > 1) display_ = ":" + std::string(buffer, got - 1);
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Every start of SDL's video in this process undone, whatever driver it was on.
void StopVideo() {
    while (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

class OnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (xvfb.display().empty()) GTEST_SKIP() << "no Xvfb here (scripts/setup.sh installs it)";
        StopVideo();
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        window.reset();
        StopVideo();
        unsetenv("DISPLAY");
    }
    // The window's pixel at x, y as the X server shows it: r, g, b.
    std::vector<int> Shown(int x, int y) {
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        if (!SDL_GetWindowWMInfo(window->window(), &wm) || wm.subsystem != SDL_SYSWM_X11) return {};
        XSync(wm.info.x11.display, False);
        XImage* image = XGetImage(wm.info.x11.display, wm.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return {};
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    void Frame() { window->DeliverMessages(); }
    // Another client's message to the window, sent and flushed: on the display's socket until
    // SDL reads it.
    bool MessageFromAnotherClient(::Window to) {
        Display* other = XOpenDisplay(xvfb.display().c_str());
        if (!other) return false;
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = to;
        message.xclient.message_type = XInternAtom(other, "ZELTO_TEST", False);
        message.xclient.format = 32;
        XSendEvent(other, to, False, NoEventMask, &message);
        XSync(other, False);
        XCloseDisplay(other);
        return true;
    }

    Xvfb xvfb;
    std::unique_ptr<SdlWindow> window = std::make_unique<SdlWindow>();
};

struct Rgba {
    int w, h;
    std::vector<std::uint8_t> bytes;
    Rgba(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) : w(width), h(height) {
        bytes.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        Fill(0, 0, w, h, r, g, b);
    }
    void Fill(int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* p =
                    &bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
        }
    }
};

TEST_F(OnX11, TheServerShowsTheChangedBoxesOfTheSharedImageAndAResizedWindowWhole) {
    std::string error;
    ASSERT_TRUE(window->Open("shared", 64, 48, error)) << error;
    ASSERT_TRUE(window->usesSharedSurface()) << "an X server on this machine shares memory";
    Frame();

    Rgba frame(64, 48, 200, 0, 0);
    window->Present(frame.bytes.data(), 64, 48, {});
    EXPECT_EQ(Shown(40, 30), (std::vector<int>{200, 0, 0})) << "a new window is shown whole";

    frame.Fill(4, 4, 12, 10, 10, 20, 30);  // each channel in its own place
    frame.Fill(40, 30, 41, 31, 0, 0, 90);  // not said to have changed: stays as shown
    const PresentRect box{4, 4, 8, 6};
    window->Present(frame.bytes.data(), 64, 48, std::span<const PresentRect>(&box, 1));
    EXPECT_EQ(Shown(4, 4), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Shown(11, 9), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Shown(40, 30), (std::vector<int>{200, 0, 0}));

    // A larger window: the image is made again at its size, and the frame drawn at that size fills it.
    SDL_SetWindowSize(window->window(), 100, 60);
    for (int i = 0; i < 50 && window->frameSize() != PixelSize{100, 60}; ++i) {
        SDL_Delay(10);
        Frame();
    }
    ASSERT_EQ(window->frameSize(), (PixelSize{100, 60}));
    Rgba larger(100, 60, 0, 150, 0);
    window->Present(larger.bytes.data(), 100, 60, {});
    EXPECT_EQ(Shown(0, 0), (std::vector<int>{0, 150, 0}));
    EXPECT_EQ(Shown(99, 59), (std::vector<int>{0, 150, 0}));
}

TEST_F(OnX11, AFrameDrawnStraightIntoTheSharedImageIsShownWhereItChanged) {
    std::string error;
    ASSERT_TRUE(window->Open("drawn", 64, 48, error)) << error;
    Frame();
    EXPECT_EQ(window->DrawingPixels(32, 48).data, nullptr) << "a frame of another size is scaled in: copied";
    SurfacePixels p = window->DrawingPixels(64, 48);
    ASSERT_NE(p.data, nullptr);
    ASSERT_EQ(p.pitch, 64 * 4);
    auto paint = [&](int x0, int y0, int x1, int y1, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(p.data + static_cast<std::ptrdiff_t>(y) * p.pitch);
            for (int x = x0; x < x1; ++x) row[x] = (r << p.rshift) | (g << p.gshift) | (b << p.bshift) | 0xFF000000u;
        }
    };
    paint(0, 0, 64, 48, 200, 0, 0);
    window->PresentDrawn(64, 48, {});
    EXPECT_EQ(Shown(40, 30), (std::vector<int>{200, 0, 0})) << "a new window is shown whole";

    const std::uint8_t* before = p.data;
    p = window->DrawingPixels(64, 48);
    EXPECT_EQ(p.data, before) << "the same pixels, holding what was drawn";
    paint(4, 4, 12, 10, 10, 20, 30);
    paint(40, 30, 41, 31, 0, 0, 90);  // not said to have changed: the server goes on showing the old
    const PresentRect box{4, 4, 8, 6};
    window->PresentDrawn(64, 48, std::span<const PresentRect>(&box, 1));
    EXPECT_EQ(Shown(4, 4), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Shown(11, 9), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Shown(40, 30), (std::vector<int>{200, 0, 0}));
    const std::uint64_t presents = window->presents();
    window->PresentDrawn(64, 48, {});
    EXPECT_EQ(window->presents(), presents) << "nothing changed, nothing shown";

    // Copied frames and drawn ones take turns: a copied one shows whole over what was drawn.
    Rgba copied(64, 48, 0, 0, 180);
    window->Present(copied.bytes.data(), 64, 48, {});
    EXPECT_EQ(Shown(4, 4), (std::vector<int>{0, 0, 180}));

    SDL_SetWindowSize(window->window(), 100, 60);
    for (int i = 0; i < 50 && window->frameSize() != PixelSize{100, 60}; ++i) {
        SDL_Delay(10);
        Frame();
    }
    ASSERT_EQ(window->frameSize(), (PixelSize{100, 60}));
    EXPECT_EQ(window->DrawingPixels(64, 48).data, nullptr) << "the old size no longer fills the window";
    const std::uint32_t made = p.made;
    p = window->DrawingPixels(100, 60);
    ASSERT_NE(p.data, nullptr);
    EXPECT_NE(p.made, made) << "other pixels, whatever their address";
    paint(0, 0, 100, 60, 0, 150, 0);
    window->PresentDrawn(100, 60, std::span<const PresentRect>(&box, 1));
    EXPECT_EQ(Shown(99, 59), (std::vector<int>{0, 150, 0})) << "a new size is shown whole";
}

TEST_F(OnX11, TheSocketSaysWhenTheServerSentSomethingSdlHasNotTaken) {
    std::string error;
    ASSERT_TRUE(window->Open("socket", 64, 48, error)) << error;
    DisplaySocket socket;
    ASSERT_TRUE(socket.Open(window->window()));
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window->window(), &wm));
    XSync(wm.info.x11.display, False);
    SDL_PumpEvents();
    EXPECT_FALSE(socket.Pending()) << "all taken, nothing new";

    ASSERT_TRUE(MessageFromAnotherClient(wm.info.x11.window));
    bool came = false;
    for (int i = 0; i < 100 && !came; ++i) {
        came = socket.Pending();
        if (!came) SDL_Delay(10);
    }
    EXPECT_TRUE(came);
    SDL_PumpEvents();
    EXPECT_FALSE(socket.Pending()) << "SDL took it";
}

TEST_F(OnX11, TheFrameLoopsWaitSleepsItsTimeAndWhatCameMeanwhileIsTakenNext) {
    std::string error;
    ASSERT_TRUE(window->Open("wait", 64, 48, error)) << error;
    DisplaySocket socket;
    ASSERT_TRUE(socket.Open(window->window()));
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window->window(), &wm));
    XSync(wm.info.x11.display, False);
    Frame();  // pumped: the next pump that is not asked for is a tenth of a second away

    ASSERT_TRUE(MessageFromAnotherClient(wm.info.x11.window));

    const Uint64 start = SDL_GetTicks64();
    window->Wait(40);
    EXPECT_GE(SDL_GetTicks64() - start, 40u) << "the whole wait, though the server sent something at once";
    EXPECT_TRUE(socket.Pending()) << "left on the socket for the frame";
    Frame();
    EXPECT_FALSE(socket.Pending()) << "the frame after the wait took it";
}

}  // namespace
}  // namespace platform::sdl
