// The window without a display: SDL's dummy video driver stands in for one.

#include "platform/sdl/SdlWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <vector>

#include "engine/Input.h"

namespace platform::sdl {
namespace {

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

class DummyVideo : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        std::string error;
        ASSERT_TRUE(window.Open("test", 200, 100, error)) << error;
        engine::Input::Reset();
        engine::Screen::SetSize(200, 100);
    }
    void TearDown() override { engine::Input::Reset(); }

    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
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
        engine::Input::EndFrame();
        window.DeliverMessages();
    }

    SdlWindow window;
};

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
    ASSERT_EQ(engine::Input::touchCount(), 1);
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Ended);
    Frame();
    EXPECT_EQ(engine::Input::touchCount(), 0);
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

TEST_F(DummyVideo, PresentingAFrameOfAnotherSizeFollowsIt) {
    std::vector<std::uint8_t> pixels(300 * 150 * 4, 128);
    window.Present(pixels.data(), 300, 150);
    Mouse(SDL_MOUSEBUTTONDOWN, 299, 0);
    Frame();
    ASSERT_EQ(engine::Input::touchCount(), 1);
    EXPECT_FLOAT_EQ(engine::Input::GetTouch(0).position.y, 150);  // the top edge of the new frame
}

}  // namespace
}  // namespace platform::sdl
