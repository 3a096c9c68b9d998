// A frame laid over a display server's pixels, in its blue-first byte order: every pixel drawn
// into it is the colour an RGBA frame gets, frame after frame of partial redraws, and what it
// holds goes out as the same PNG.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "RenderStage.h"
#include "engine/Input.h"
#include "engine/Renderers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "render/Png.h"

namespace {

using Orbenix::Face::FaceRig;
using render::Frame;
using render::PixelOrder;
using render::Rgba8;

// The face, a picture, text and a see-through panel; drawn into an RGBA frame by the stage's
// renderer and into pixels held elsewhere, blue first, by a second one.
struct TwoOrders : rendertest::FaceStage {
    static constexpr int kWidth = 270, kHeight = 585;
    TwoOrders() : FaceStage(kWidth, kHeight) {
        // The canvas is given the frame's size as its screen, so the pixel positions used below
        // fit the picture.
        engine::Screen::SetSize(kWidth, kHeight);
        // The second renderer starts out on its own, so it needs the background set for it, or the
        // two frames would differ wherever nothing is drawn.
        held.renderer.SetBackground(rendertest::ToColor(rendertest::kBackground));
        // Red grows with x and blue with y, so off the diagonal the two differ and a mix-up of the
        // channels shows. The alpha of 200 sends the picture through blending and not a plain
        // copy.
        Frame picture(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                picture.Set(x, y, {static_cast<std::uint8_t>(60 * x), 90, static_cast<std::uint8_t>(60 * y), 200});
        renderer.SetSprite("Tiles", picture);
        // Sprites belong to a renderer, so each one is given the picture.
        held.renderer.SetSprite("Tiles", picture);
        auto& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<engine::ui::Canvas>();
        canvas.AddComponent<engine::ui::RectTransform>();
        auto add = [&](const char* name, float x, float y, float w, float h) -> engine::GameObject& {
            return rendertest::Place(canvas, name, x, y, w, h);
        };
        tiles = &add("Tiles", 20, 40, 90, 60).AddComponent<engine::ui::Image>();
        tiles->sprite = "Tiles";
        panel = &add("Panel", 120, 30, 130, 90).AddComponent<engine::ui::Image>();
        panel->sprite = "RoundedRect";
        panel->cornerRadius = 10;
        panel->color = {0.9f, 0.5f, 0.1f, 0.6f};
        label = &add("Label", 10, 500, 250, 60).AddComponent<engine::ui::Text>();
        label->fontSize = 16;
        label->color = {0.95f, 0.8f, 0.3f, 1};
        label->text = "Searching for dongles";
        auto& glow = face.CreateChild("Glow");
        glow.SetPosition(rig.rightSocket.position() + engine::Vec3{0, 0, -0.03f});
        glow.SetLocalScale({0.03f, 0.03f, 1});
        effect = &glow.AddComponent<engine::SpriteRenderer>();
        effect->sprite = "Circle";
        // See-through, so the right eye beneath it takes part in the blend in both byte orders.
        effect->color = {0.2f, 0.3f, 1, 0.4f};
    }

    // Both drawn; false at the first pixel whose colour differs or whose bytes are not the
    // RGBA frame's with red and blue swapped.
    ::testing::AssertionResult RenderBoth() {
        renderer.Render(scene, frame);
        held.renderer.Render(scene, held.frame);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // At gives the colour whatever the order, so a must equal b, while the raw bytes
                // show how it is stored. Checking both catches an error that reading and writing
                // would share and so cancel.
                const Rgba8 a = frame.At(x, y), b = held.frame.At(x, y);
                // Four bytes a pixel, row by row: pixel 1, 2 is number 2 * 270 + 1 = 541 and
                // starts at byte 2164.
                const std::uint8_t* bytes = held.frame.bytes() +
                                            (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
                if (!(a == b) || bytes[0] != a.b || bytes[1] != a.g || bytes[2] != a.r || bytes[3] != a.a) {
                    return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " differs";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The order of the members matters: the frame is laid over the vector's memory, so the vector
    // has to be built first and must keep its size while the frame is in use.
    struct Held {
        std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth) * kHeight);
        Frame frame = Frame::Over(pixels.data(), kWidth, kHeight, PixelOrder::Bgra);
        render::Renderer renderer;
    } held;
    // Set in the constructor, so that a test can change the parts between two renders.
    engine::ui::Image* tiles = nullptr;
    engine::ui::Image* panel = nullptr;
    engine::ui::Text* label = nullptr;
    engine::SpriteRenderer* effect = nullptr;
};

TEST(FrameOrder, BlueFirstPixelsHoldTheSameColoursThroughPartialRedraws) {
    TwoOrders s;
    ASSERT_EQ(s.held.frame.bytes(), reinterpret_cast<const std::uint8_t*>(s.held.pixels.data())) << "drawn in place";
    // A fixed seed, so that a failing frame number comes up again on the next run.
    std::mt19937 random(11);
    // Steps of a thousandth from 0 to 0.999.
    auto unit = [&] { return static_cast<float>(random() % 1000) / 1000.0f; };
    int partial = 0;
    // One random change a frame, drawn over what the last frames left, so an error in what gets
    // redrawn stays visible to the comparison.
    for (int n = 0; n < 120; ++n) {
        switch (random() % 6) {
            case 0:
                s.rig.r_eye.SetLocalRotation(engine::Inverse(engine::LookRotation({unit() * 6 - 3, unit() * 4 - 2, 10})));
                break;
            case 1:
                s.SetLids(engine::Nlerp(FaceRig::kRightUpperLidOpen, FaceRig::kUpperLidClosed, unit()),
                          FaceRig::kLowerLidOpen);
                break;
            case 2: s.panel->color.a = unit(); break;
            case 3: s.label->text = "Found " + std::to_string(random() % 100) + " dongles"; break;
            case 4: s.effect->color = {unit(), 0.3f, 1 - unit(), unit()}; break;
            default: s.tiles->color = {1, unit(), 1, 1}; break;
        }
        ASSERT_TRUE(s.RenderBoth()) << "frame " << n;
        const auto& damage = s.held.renderer.damage();
        // The first frame is left out, as nothing was drawn before it. A frame counts when its
        // first damage box is narrower than the picture; one without damage does not.
        if (n > 0 && !damage.empty() && damage[0].x1 - damage[0].x0 < TwoOrders::kWidth) ++partial;
    }
    // More than half of the 120 frames, or the test would mostly compare full redraws.
    EXPECT_GT(partial, 60) << "the run is mostly partial redraws";
    std::vector<std::uint8_t> rgba, held;
    ASSERT_TRUE(render::EncodePng(s.frame, rgba));
    ASSERT_TRUE(render::EncodePng(s.held.frame, held));
    EXPECT_EQ(rgba, held) << "the same picture in the file";
}

TEST(FrameOrder, CopiesAndResizesLeaveTheHeldPixelsAlone) {
    std::vector<std::uint32_t> pixels(6, 0);
    Frame over = Frame::Over(pixels.data(), 3, 2, PixelOrder::Bgra);
    over.Set(1, 1, {10, 20, 30, 40});
    // Pixel 1, 1 in rows of 3 is number 4. Unpack takes the word as red first, so the blue-first
    // pixel reads with red and blue swapped: 10, 20, 30 becomes 30, 20, 10.
    EXPECT_EQ(Frame::Unpack(pixels[4]), (Rgba8{30, 20, 10, 40}));
    Frame copy = over;
    // Fills the whole copy, the pixel set above included, so shared memory would show in the
    // original.
    copy.Fill(0, 0, 3, 2, {1, 2, 3, 4});
    EXPECT_EQ(copy.order(), PixelOrder::Bgra);
    EXPECT_EQ(copy.At(1, 1), (Rgba8{1, 2, 3, 4}));
    EXPECT_EQ(over.At(1, 1), (Rgba8{10, 20, 30, 40})) << "the copy has pixels of its own";
    EXPECT_NE(copy.identity(), over.identity());
    over.Resize(5, 5);
    over.Clear({7, 7, 7, 7});
    // The resized frame was cleared to 7s after it let go of the held pixels, which still have the
    // old value.
    EXPECT_EQ(Frame::Unpack(pixels[4]), (Rgba8{30, 20, 10, 40})) << "resized, it draws elsewhere";
    // Without memory to lie over, the result is an empty frame, not one that points nowhere.
    EXPECT_TRUE(Frame::Over(nullptr, 3, 2, PixelOrder::Bgra).empty());
}

}  // namespace
