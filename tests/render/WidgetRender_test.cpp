/*
 * Draws real widgets and sprites into a small in-memory frame and judges the picture by counting
 * pixels near a given colour. A test builds its own UiStage, sets fields on the components,
 * renders, and asks about boxes given like the widgets, by lower-left corner with y up.
 * UiStage::Render does not step the scene, so the one test that needs touches handled steps it
 * between setting a touch and rendering. Screen size and touches are static state of the engine:
 * each stage sets the size again, and the test that sets touches clears them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "UiStage.h"
#include "engine/Renderers.h"
#include "engine/ui/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiInput.h"
#include "support/Stage.h"

namespace {

using namespace engine::ui;
using render::Rgba8;
using namespace rendertest;

constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

TEST(WidgetRender, ImagesFillTheirShapeInOrder) {
    UiStage stage;
    auto& panel = stage.Add<Image>("panel", 20, 20, 200, 100);
    panel.color = {1, 0, 0, 1};
    auto& dot = stage.Add<Image>("dot", 100, 40, 100, 60);  // later sibling: on top
    dot.color = {0, 1, 0, 1};
    dot.sprite = "Circle";
    stage.Render("images");
    // Counting pixels at least half covered comes close to the area.
    EXPECT_NEAR(stage.FindIn(kGreen, 100, 40, 100, 60, 127).count, 3.14159 * 50 * 30, 30);
    // The dot is an ellipse with half-axes 50 and 30, about 4712 pixels, and lies wholly inside
    // the panel, so the red left over is 20000 - 4712 = 15288. The 30 pixels of slack take up the
    // rounding along its rim.
    EXPECT_NEAR(stage.FindIn(kRed, 20, 20, 200, 100, 127).count, 200 * 100 - 3.14159 * 50 * 30, 30);
    EXPECT_EQ(stage.InkOutside(20, 20, 200, 100), 0);

    dot.gameObject().SetActive(false);
    stage.Render();
    EXPECT_EQ(stage.FindIn(kGreen, 0, 0, 400, 300).count, 0) << "hidden widgets are not drawn";

    // A canvas sorted higher draws over one that comes first in the hierarchy, and a mask cuts
    // its children off at its edge.
    auto& front = stage.scene.CreateObject("Front");
    front.AddComponent<Canvas>().sortingOrder = 1;
    front.AddComponent<RectTransform>();
    auto& viewport = stage.Add<Image>(front, "viewport", 0, 0, 60, 300);
    viewport.color = {0, 0, 1, 1};
    viewport.gameObject().AddComponent<RectMask>();
    auto& list = stage.Add<Image>(viewport.gameObject(), "row", 0, 50, 300, 40);
    list.color = {0, 1, 0, 1};
    stage.Render("front");
    // The row is 300 wide but its parent is 60, so only 60 x 40 = 2400 of its pixels remain. Its
    // edges and the mask's lie on whole pixels, so the count can be exact.
    EXPECT_EQ(stage.FindIn(kGreen, 0, 50, 60, 40).count, 60 * 40);
    EXPECT_EQ(stage.FindIn(kGreen, 60, 0, 340, 300).count, 0) << "cut off by the mask";
    EXPECT_EQ(stage.FindIn(kBlue, 20, 120, 40, 10).count, 40 * 10) << "over the red panel of the canvas behind";
}

TEST(WidgetRender, PressedAndInertControlsAreTinted) {
    UiStage stage;
    stage.canvas.AddComponent<UiInput>();
    auto& image = stage.Add<Image>("button", 50, 50, 100, 50);
    image.color = {1, 1, 1, 1};
    auto& button = image.gameObject().AddComponent<Button>();
    button.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button.disabledColor = {0.25f, 0.25f, 0.25f, 1};
    // Renders anew on each call, so a changed field shows without stepping the scene. The sample
    // is the middle of the button, (100, 75) with y up, which is row 300 - 75 = 225 of the frame.
    auto colourAt = [&] { return stage.Render().At(100, stage.frame.height() - 75); };
    EXPECT_EQ(colourAt(), (Rgba8{255, 255, 255, 255}));
    engine::Touch t{0, {100, 75}, 1, 1, engine::TouchPhase::Began, 1};
    engine::Input::SetTouches(&t, 1);
    stage.scene.Step(testsupport::kFrame);
    // White times 0.5 is 127.5, which lands on 128 in the frame; the disabled tint below gives 255
    // * 0.25 = 63.75, so 64.
    EXPECT_EQ(colourAt(), (Rgba8{128, 128, 128, 255})) << "held down";
    t.phase = engine::TouchPhase::Ended;
    engine::Input::SetTouches(&t, 1);
    stage.scene.Step(testsupport::kFrame);
    engine::Input::ClearTouches();
    EXPECT_EQ(colourAt(), (Rgba8{255, 255, 255, 255}));
    button.interactable = false;
    EXPECT_EQ(colourAt(), (Rgba8{64, 64, 64, 255}));
}

TEST(WidgetRender, ToggleShowsItsCheckOnlyWhenOn) {
    UiStage stage;
    auto& toggle = stage.Add<Toggle>("toggle", 50, 50, 200, 60);  // box: 60 x 60 at the left
    toggle.boxColor = {1, 1, 1, 1};
    toggle.checkColor = {1, 0, 0, 1};
    stage.Render();
    const int white = stage.FindIn({255, 255, 255, 255}, 50, 50, 60, 60).count;
    EXPECT_GT(white, 60 * 60 * 0.9);
    EXPECT_EQ(stage.FindIn(kRed, 0, 0, 400, 300).count, 0);
    toggle.SetIsOn(true);
    stage.Render("toggle_on");
    const int check = stage.FindIn(kRed, 50, 50, 60, 60).count;
    // The mark must cover between 180 and 1800 of the box's 3600 pixels: enough to be seen, yet
    // leaving the box visible around it.
    EXPECT_GT(check, 60 * 60 * 0.05);
    EXPECT_LT(check, 60 * 60 * 0.5);
    EXPECT_EQ(stage.InkOutside(50, 50, 60, 60), 0) << "the rest of the rect is for a label";
}

TEST(WidgetRender, SliderHandleFollowsTheValue) {
    UiStage stage;
    auto& slider = stage.Add<Slider>("slider", 20, 100, 360, 40);
    slider.backgroundColor = {0, 0, 1, 1};
    slider.fillColor = {0, 1, 0, 1};
    slider.handleColor = {1, 0, 0, 1};
    const Rect rect{20, 100, 360, 40};
    double last = -1;
    for (float v : {0.0f, 0.3f, 0.7f, 1.0f}) {
        slider.SetValue(v);
        stage.Render("slider");
        const PixelStats handle = stage.FindIn(kRed, 0, 0, 400, 300);
        ASSERT_GT(handle.count, 1000) << v;
        // Half a pixel is added to get from a column's index to its middle, which is what
        // HandleCenterAt is compared with. Only y is flipped between canvas and frame, so x needs
        // no conversion.
        EXPECT_NEAR(handle.cx() + 0.5, slider.HandleCenterAt(rect, v).x, 1.0) << v;
        EXPECT_GT(handle.cx(), last) << v;
        last = handle.cx();
        // Fill up to the handle, the bare track after it.
        const int fill = stage.FindIn(kGreen, 0, 0, 400, 300).count, track = stage.FindIn(kBlue, 0, 0, 400, 300).count;
        if (v < 0.5f) {
            EXPECT_LT(fill, track) << v;
        } else {
            EXPECT_GT(fill, track) << v;
        }
    }
    // The frame still holds the last value, 1, so this shows that the handle stays within the
    // slider's rect at its far right.
    EXPECT_EQ(stage.InkOutside(20, 100, 360, 40), 0);
}

}  // namespace

namespace {

TEST(WidgetRender, AbsurdPlacementsDrawNothingOrWhatTheyCoverAndSpoilNothingElse) {
    // Layout values come from settings and code alike. A placement that names no place on the
    // screen draws nothing; one that covers the screen fills it; none of them smears the frame or
    // stops the widgets after them from being drawn.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    enum class Seen { Nothing, WholeFrame, MirroredSprite };
    const struct {
        const char* name;
        float x, y, w, h;
        Seen seen;
    } places[] = {
        {"not a number", nan, 0, 100, 100, Seen::Nothing},
        {"infinitely large", 0, 0, inf, inf, Seen::Nothing},
        {"far larger than the screen", -1e30f, -1e30f, 2e30f, 2e30f, Seen::WholeFrame},
        // Widgets of negative width draw nothing; a sprite scaled negatively is mirrored, in its
        // 80 x 40 box about (50, 50) from the frame's centre.
        {"negative width", 50, 50, -80, 40, Seen::MirroredSprite},
        {"far off the screen", 1e9f, 1e9f, 10, 10, Seen::Nothing},
    };
    for (const auto& p : places) {
        UiStage stage;
        auto& image = stage.Add<Image>("image", p.x, p.y, p.w, p.h);
        image.sprite = "RoundedRect";
        image.cornerRadius = inf;
        auto& label = stage.Add<engine::ui::Text>("label", p.x, p.y, p.w, p.h);
        label.text = "Hello";
        label.fontSize = nan;
        stage.Add<Slider>("slider", p.x, p.y, p.w, p.h).SetValue(nan);
        stage.Add<Toggle>("toggle", p.x, p.y, p.w, p.h).SetIsOn(true);
        auto& sprite = stage.scene.CreateObject("sprite");
        sprite.SetLocalPosition({p.x, p.y, 0});
        sprite.SetLocalScale({p.w, p.h, 1});
        sprite.AddComponent<engine::SpriteRenderer>().sprite = "Circle";

        const render::Frame& frame = stage.Render();
        const int pixels = frame.width() * frame.height();
        switch (p.seen) {
            case Seen::Nothing:
                // An empty box has no inside, so this counts every pixel of the frame that is not
                // background.
                EXPECT_EQ(stage.InkOutside(0, 0, 0, 0), 0) << p.name;
                break;
            case Seen::WholeFrame:
                // The corner pixel is the reference, so it does not matter which widget ends up on
                // top, only that all 400 x 300 = 120000 pixels match it exactly.
                EXPECT_EQ(stage.FindIn(frame.At(0, 0), 0, 0, 400, 300, 0).count, pixels) << p.name << ": one even fill";
                EXPECT_FALSE(frame.At(0, 0) == (Rgba8{0, 0, 0, 255})) << p.name;
                break;
            case Seen::MirroredSprite:
                // The frame's centre is (200, 150), so the sprite's middle is at (250, 200) and
                // its 80 x 40 box starts at (210, 180). A circle fills about 79% of its box, some
                // 2513 of 3200 pixels, well over the half asked for.
                EXPECT_EQ(stage.InkOutside(210, 180, 80, 40), 0) << p.name;
                EXPECT_GT(stage.FindIn({255, 255, 255, 255}, 210, 180, 80, 40, 0).count, 80 * 40 / 2) << p.name;
                break;
        }

        // A well-placed widget after them still comes out whole.
        stage.Add<Image>("after", 370, 270, 20, 20).color = {0, 1, 0, 1};
        stage.Render();
        EXPECT_EQ(stage.FindIn(kGreen, 370, 270, 20, 20, 0).count, 20 * 20) << p.name;
    }
}

}  // namespace
