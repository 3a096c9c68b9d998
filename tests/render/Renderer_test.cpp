#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "RenderStage.h"
#include "engine/Input.h"
#include "engine/Renderers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace {

using engine::Color;
using render::Frame;
using render::PixelBox;
using render::Renderer;
using rendertest::FaceStage;

std::size_t Pixels(const std::vector<PixelBox>& boxes) {
    std::size_t n = 0;
    for (const PixelBox& b : boxes) n += static_cast<std::size_t>(b.x1 - b.x0) * static_cast<std::size_t>(b.y1 - b.y0);
    return n;
}

// The face with widgets over it, drawn twice each frame: by the stage's renderer, which draws
// only what changed, and by a second renderer that redraws everything.
struct TwoWays : FaceStage {
    TwoWays() : FaceStage(270, 585), whole(270, 585) {
        engine::Screen::SetSize(270, 585);
        full.SetFullRedraw(true);
        full.SetBackground(rendertest::ToColor(rendertest::kBackground));
        auto& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<engine::ui::Canvas>();
        canvas.AddComponent<engine::ui::RectTransform>();
        auto* const add = &rendertest::Place;
        banner = &add(canvas, "Banner", 10, 500, 250, 60);
        bannerImage = &banner->AddComponent<engine::ui::Image>();
        bannerImage->sprite = "RoundedRect";
        bannerImage->cornerRadius = 12;
        bannerText = &add(*banner, "Text", 8, 8, 234, 44).AddComponent<engine::ui::Text>();
        bannerText->fontSize = 14;
        panel = &add(canvas, "Stats", 5, 20, 200, 160);
        panel->AddComponent<engine::ui::Image>().color = {0, 0, 0, 0.5f};
        stats = &add(*panel, "Text", 4, 4, 192, 152).AddComponent<engine::ui::Text>();
        stats->fontSize = 11;
        stats->color = {1, 1, 1, 1};
        slider = &add(canvas, "Slider", 20, 200, 150, 20).AddComponent<engine::ui::Slider>();
        toggle = &add(canvas, "Toggle", 200, 200, 30, 30).AddComponent<engine::ui::Toggle>();
    }

    // Draws the frame both ways; false (with a message) when they differ anywhere.
    ::testing::AssertionResult RenderBoth() {
        renderer.Render(scene, frame);
        full.Render(scene, whole);
        if (std::memcmp(frame.bytes(), whole.bytes(), frame.byteCount()) != 0) {
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    if (!(frame.At(x, y) == whole.At(x, y))) {
                        return ::testing::AssertionFailure() << "first differing pixel at " << x << ", " << y;
                    }
        }
        return ::testing::AssertionSuccess();
    }

    Renderer full;
    Frame whole;
    engine::GameObject* banner = nullptr;
    engine::ui::Image* bannerImage = nullptr;
    engine::ui::Text* bannerText = nullptr;
    engine::GameObject* panel = nullptr;
    engine::ui::Text* stats = nullptr;
    engine::ui::Slider* slider = nullptr;
    engine::ui::Toggle* toggle = nullptr;
};

TEST(RendererDamage, LongVariedRunMatchesAWholeRedrawEveryFrame) {
    TwoWays s;
    std::mt19937 random(7);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    auto unit = [&] { return static_cast<float>(random() % 1000) / 1000.0f; };
    int unchanged = 0, partial = 0;
    for (int n = 0; n < 400; ++n) {
        bool changed = false;
        if (chance(50)) {  // the eyes look about
            const engine::Quat look = engine::Inverse(engine::LookRotation({unit() * 6 - 3, unit() * 4 - 2, 10}));
            (chance(80) ? s.rig.r_eye : s.rig.l_eye).SetLocalRotation(look);
            changed = true;
        }
        if (chance(20)) {  // a blink, part way
            const float t = unit();
            s.SetLids(engine::Nlerp(Orbenix::Face::FaceRig::kRightUpperLidOpen, Orbenix::Face::FaceRig::kUpperLidClosed, t),
                      engine::Nlerp(Orbenix::Face::FaceRig::kLowerLidOpen, Orbenix::Face::FaceRig::kLowerLidClosed, t));
            changed = true;
        }
        if (chance(5)) s.rig.irisMaterial->SetColor({unit(), unit(), unit(), 1}), changed = true;
        // Parts whose pose stays while what else decides their pixels changes: a part drawn as
        // last frame is not worked out again, so each of these must still reach it.
        if (chance(4)) s.rig.eyelidMaterial->SetColor({unit(), unit(), unit(), 1}), changed = true;
        if (chance(3)) {  // a see-through eyeball shows the lids' far walls, an opaque one hides them
            const Color c = s.rig.eyeballMaterial->color();
            s.rig.eyeballMaterial->SetColor({c.r, c.g, c.b, c.a < 1 ? 1.0f : 0.6f});
            changed = true;
        }
        if (chance(3)) {  // the lids' shell a little larger or smaller, in both renderers
            render::ShapeDesc lid = *s.renderer.shapes().Find("upperLid");
            lid.radius *= chance(50) ? 1.1f : 1 / 1.1f;
            s.renderer.shapes().Set("upperLid", lid);
            s.full.shapes().Set("upperLid", lid);
            changed = true;
        }
        if (chance(4)) s.rig.r_eyeHighlight.SetLocalPosition({unit() * 0.004f, unit() * 0.004f, -0.019f}), changed = true;
        if (chance(4)) s.rig.r_eyeHighlight.SetLocalPosition({unit() * 0.004f, unit() * 0.004f, -0.019f}), changed = true;
        if (chance(10)) {  // the banner fades in and out, its text changes
            s.bannerImage->color = {0.2f, 0.4f, 0.9f, unit()};
            s.bannerText->text = chance(50) ? "Connected to Zelto 12" : "Bluetooth is off";
            changed = true;
        }
        if (chance(5)) s.banner->SetActive(!s.banner->activeSelf()), changed = true;
        if (chance(25)) s.stats->text = "Last received: 05-0A-FF-" + std::to_string(random() % 1000) + "\nTouch count: 0", changed = true;
        if (chance(5)) s.panel->SetActive(!s.panel->activeSelf()), changed = true;
        if (chance(8)) s.slider->SetValue(unit()), changed = true;
        if (chance(5)) s.toggle->SetIsOn(!s.toggle->isOn()), changed = true;
        ASSERT_TRUE(s.RenderBoth()) << "frame " << n;
        if (!changed && n > 0) {
            EXPECT_TRUE(s.renderer.damage().empty()) << "frame " << n << " changed nothing";
            ++unchanged;
        } else if (Pixels(s.renderer.damage()) < static_cast<std::size_t>(s.frame.width() * s.frame.height()) / 2) {
            ++partial;
        }
        EXPECT_LE(s.renderer.damage().size(), Renderer::kMaxDamage);
    }
    // The run has both kinds of frame it is meant to try.
    EXPECT_GT(unchanged, 20);
    EXPECT_GT(partial, 100);
}

TEST(RendererDamage, WholeFrameWhenTheFrameOrTheLookChanges) {
    FaceStage s(200, 400);
    s.Render();
    ASSERT_EQ(s.renderer.damage().size(), 1u);
    s.Render();
    EXPECT_TRUE(s.renderer.damage().empty()) << "nothing moved";

    const auto whole = [&] { return Pixels(s.renderer.damage()) == 200u * 400u; };
    s.renderer.SetBackground({0.5f, 0, 0, 1});
    s.Render();
    EXPECT_TRUE(whole()) << "a new background";
    Frame other(200, 400);
    s.renderer.Render(s.scene, other);
    EXPECT_TRUE(whole()) << "another frame handed in";
    for (int i = 0; i < 2; ++i) {
        // Another frame in the same place (the last one gone) is still another frame.
        auto placed = std::make_unique<Frame>(200, 400);
        s.renderer.Render(s.scene, *placed);
        placed.reset();
        placed = std::make_unique<Frame>(200, 400);  // often at the same address
        s.renderer.Render(s.scene, *placed);
        EXPECT_TRUE(whole()) << "a new frame where the last one was";
    }
    s.renderer.Invalidate();
    s.renderer.Render(s.scene, other);
    EXPECT_TRUE(whole()) << "invalidated";
    s.renderer.SetFullRedraw(true);
    s.renderer.Render(s.scene, other);
    EXPECT_TRUE(whole()) << "full redraw asked for";
    s.renderer.SetFullRedraw(false);  // whole redraws keep nothing to compare the next frame with
    s.renderer.Render(s.scene, other);
    EXPECT_TRUE(whole()) << "the first frame after full redraws";
}

// An animation's last steps move a shape by less than the outline grid, or change a colour by
// less than a shade: such a frame is not drawn at all, and what is drawn still equals a whole
// redraw.
TEST(RendererDamage, ChangesTooSmallToShowDamageNothing) {
    TwoWays s;
    const engine::Quat look = engine::Inverse(engine::LookRotation({1, 0.5f, 10}));
    s.rig.r_eye.SetLocalRotation(look);
    s.rig.irisMaterial->SetColor({0.3f, 0.5f, 0.7f, 1});
    ASSERT_TRUE(s.RenderBoth());
    ASSERT_TRUE(s.RenderBoth());
    ASSERT_TRUE(s.renderer.damage().empty());

    s.rig.r_eye.SetLocalRotation(engine::Inverse(engine::LookRotation({1.00001f, 0.5f, 10})));
    ASSERT_TRUE(s.RenderBoth());
    EXPECT_TRUE(s.renderer.damage().empty()) << "a turn of a millionth of a pixel";
    s.rig.irisMaterial->SetColor({0.30001f, 0.5f, 0.7f, 1});
    ASSERT_TRUE(s.RenderBoth());
    EXPECT_TRUE(s.renderer.damage().empty()) << "a colour change under a shade";

    s.rig.r_eye.SetLocalRotation(engine::Inverse(engine::LookRotation({1.5f, 0.5f, 10})));
    ASSERT_TRUE(s.RenderBoth());
    EXPECT_FALSE(s.renderer.damage().empty()) << "a turn that shows";
}

// A ball, or a glint facing the viewer, looks the same however it is turned: turning one
// damages nothing, while what sits on it (the iris) still shows every turn.
TEST(RendererDamage, TurningABallOrAGlintDamagesNothingButTheirIrisShows) {
    TwoWays s;
    s.rig.r_iris.SetActive(false);
    ASSERT_TRUE(s.RenderBoth());
    struct Turn {
        const char* what;
        engine::GameObject* node;
        engine::Vec3 toward;
        bool shows;
    };
    const Turn turns[] = {
        {"the bare eyeball", &s.rig.r_eye, {2, 1, 10}, false},
        {"the glint", &s.rig.r_eyeHighlight, {-3, 2, 10}, false},
        {"the eyeball with its iris", &s.rig.l_eye, {2, 1, 10}, true},
        {"the bare eyeball again", &s.rig.r_eye, {-2, -1, 10}, false},
    };
    for (const Turn& t : turns) {
        t.node->SetLocalRotation(engine::Inverse(engine::LookRotation(t.toward)));
        ASSERT_TRUE(s.RenderBoth()) << t.what;
        EXPECT_EQ(!s.renderer.damage().empty(), t.shows) << t.what;
    }
}

// A glint moved about inside the eye: its boxes lie inside the opaque eyeball or run out
// across its edge, and the background is cleared under each exactly as a whole redraw has it.
TEST(RendererDamage, AGlintMovedAboutTheEyeballMatchesAWholeRedraw) {
    TwoWays s;
    s.rig.r_upperLid.SetActive(false);
    s.rig.r_lowerLid.SetActive(false);
    render::ShapeDesc glint = *s.renderer.shapes().Find("highlight");
    glint.radius = 0.006f;  // three tenths of the eye's
    s.renderer.shapes().Set("highlight", glint);
    s.full.shapes().Set("highlight", glint);
    s.rig.highlightMaterial->SetColor({1, 0, 0, 1});  // unlike the eyeball, so that one left behind shows
    ASSERT_TRUE(s.RenderBoth());
    // In eye radii (0.02) from the eye's centre, each after the one before; within 0.7 the glint
    // stays inside the parts the view is fitted to, and at 0.7 it reaches the eye's edge.
    const engine::Vec2 places[] = {{0, 0},        {0, 0.5f},        {0.05f, 0.7f},  {0.3f, 0.63f}, {0.5f, 0.5f},
                                   {0.7f, 0.05f}, {-0.45f, -0.55f}, {-0.5f, -0.5f}, {0, -0.7f},    {0, 0}};
    for (const engine::Vec2 at : places) {
        s.rig.r_eyeHighlight.SetLocalPosition({at.x * 0.02f, at.y * 0.02f, -0.019f});
        ASSERT_TRUE(s.RenderBoth()) << "glint at " << at.x << ", " << at.y;
        EXPECT_FALSE(s.renderer.damage().empty());
    }
}

TEST(RendererDamage, OneEyeTurningDamagesOnlyAroundThatEye) {
    FaceStage s(540, 1170);
    s.Render();
    const FaceStage::Box eye = s.EyeBox(s.rig.rightSocket);
    s.rig.r_eye.SetLocalRotation(engine::Inverse(engine::LookRotation({2, 1, 10})));
    s.Render();
    ASSERT_FALSE(s.renderer.damage().empty());
    for (const PixelBox& b : s.renderer.damage()) {
        EXPECT_GE(b.x0, eye.x0 - 2);
        EXPECT_LE(b.x1, eye.x1 + 2);
        EXPECT_GE(b.y0, eye.y0 - 2);
        EXPECT_LE(b.y1, eye.y1 + 2);
    }
}

// A shape that changes is redrawn only in the bands of rows where its edges changed: a lid that
// lowers a little damages the rows round its rim, not the whole eye.
TEST(RendererDamage, ALidLoweringALittleDamagesTheRowsRoundItsRim) {
    FaceStage s(1080, 2340);
    s.Render();
    const FaceStage::Box eye = s.EyeBox(s.rig.rightSocket);
    s.rig.r_upperLid.SetLocalRotation(engine::Nlerp(Orbenix::Face::FaceRig::kRightUpperLidOpen, Orbenix::Face::FaceRig::kUpperLidClosed, 0.05f));
    s.Render();
    int rows = 0;
    for (const PixelBox& b : s.renderer.damage()) {
        EXPECT_GE(b.x0, eye.x0 - 2);
        EXPECT_LE(b.x1, eye.x1 + 2);
        rows += b.y1 - b.y0;
    }
    EXPECT_GT(rows, 0);
    // The lid reaches down 200 rows of the eye's 420; its rim, moved, about 130.
    EXPECT_LT(rows, (eye.y1 - eye.y0) * 2 / 5) << "the lid's rim moved, not the whole lid";
}

// An eyeball with an iris and one lid round it: the eyeball's opacity decides whether the lid's
// far wall is filled; the lid is filled twice, its edge's shade and then its own colour.
TEST(RendererTrace, AFullRedrawListsEachFilledOutlineInOrderAndTracingChangesNoPixel) {
    const Color lid{0.8f, 0.4f, 0.2f, 1}, iris{0, 0.7f, 0, 1};
    struct Case {
        float eyeballAlpha;
        std::size_t fills;
    };
    for (const Case c : {Case{1, 4}, Case{0.5f, 5}}) {
        SCOPED_TRACE(c.eyeballAlpha);
        const Color eyeball{1, 1, 1, c.eyeballAlpha};
        engine::Scene scene;
        auto add = [&](const char* shape, Color color) {
            auto& mesh = scene.CreateObject(shape).AddComponent<engine::MeshRenderer>();
            mesh.shape = shape;
            mesh.material = std::make_shared<engine::Material>(shape, color);
        };
        add("eyeball", eyeball);
        add("iris", iris);
        add("upperLid", lid);
        Renderer traced, plain;
        traced.SetFullRedraw(true);
        std::vector<render::TracedFill> fills;
        traced.TraceFills(&fills);
        Frame a(200, 200), b(200, 200);
        traced.Render(scene, a);
        traced.Render(scene, a);  // each frame's list replaces the last
        plain.Render(scene, b);
        EXPECT_EQ(std::memcmp(a.bytes(), b.bytes(), a.byteCount()), 0);

        ASSERT_EQ(fills.size(), c.fills);
        for (const render::TracedFill& f : fills) {
            ASSERT_FALSE(f.outline.contours.empty());
            EXPECT_EQ(f.outline.contours[0], 0u);
            EXPECT_GE(f.outline.points.size(), 3u);
            for (const engine::Vec2 p : f.outline.points) {
                EXPECT_TRUE(p.x > -2 && p.x < 202 && p.y > -2 && p.y < 202) << p.x << ", " << p.y;
            }
        }
        const std::size_t near = c.fills - 4;  // the far wall comes first when it is drawn
        if (near) {
            EXPECT_EQ(fills[0].color, lid);
        }
        EXPECT_EQ(fills[near].color, eyeball);
        EXPECT_EQ(fills[near + 1].color, iris);
        EXPECT_LT(fills[near + 2].color.r, lid.r);  // the darker edge under the lid
        EXPECT_EQ(fills[near + 3].color, lid);

        // Off again, the list is left as the last traced frame made it.
        traced.TraceFills(nullptr);
        traced.Render(scene, a);
        EXPECT_EQ(fills.size(), c.fills);
    }
}

}  // namespace
