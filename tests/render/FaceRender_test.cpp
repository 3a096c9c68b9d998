// What the viewer sees of the face rig: the parts that should show do, in their materials'
// colours, and the lids hide the eye when closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "RenderStage.h"
#include "support/fakes/FakeAssets.h"
#include "engine/Renderers.h"
#include "face/EmotionClips.h"
#include "support/LogCapture.h"

namespace {

using engine::Quat;
using engine::Vec3;
using Orbenix::Face::EmotionClips;
using Orbenix::Face::FaceRig;
using render::Rgba8;
using namespace rendertest;

// The eye rotation for a focus goal at x, y on the plane at the focus distance. The look rotation
// is inverted; TurningAnEyeMovesItsIrisTheDocumentedWay pins the direction this gives, so a change
// of sign here shows up there.
Quat LookingAt(float x, float y) { return engine::Inverse(engine::LookRotation({x, y, FaceRig::kFocusDistance})); }

// The area of a whole iris disc in pixels, used as a yardstick for counts. The scale comes from
// the renderer's last view, so the stage must have been rendered before this is called.
float IrisAreaPx(const FaceStage& s) {
    const float r = FaceRig::kIrisRadius * s.renderer.lastView().pixelsPerUnit;
    return 3.14159f * r * r;
}

TEST(FaceRender, OpenLidsShowIrisPupilAndEyeball) {
    FaceStage stage;
    stage.Render("open");
    for (const auto* socket : {&stage.rig.rightSocket, &stage.rig.leftSocket}) {
        const auto box = stage.EyeBox(*socket);
        const PixelStats iris = stage.FindIn(box, kIris), pupil = stage.FindIn(box, kPupil);
        // The pupil takes the middle of the iris and the lids may cover some of the rest, so half
        // of the disc's area is enough.
        EXPECT_GT(iris.count, IrisAreaPx(stage) * 0.5f) << socket->name();
        EXPECT_GT(stage.FindIn(box, kEyeball).count, iris.count) << "white of the eye around the iris";
        EXPECT_GT(stage.FindIn(box, kHighlight).count, 0);
        // The socket's position is the eye's centre whatever way the eye turns, which makes it the
        // reference for the pupil's place. The 1.5 pixels allow for the pupil being sampled on
        // whole pixels.
        const engine::Vec2 centre = stage.renderer.ToPixel(socket->position());
        EXPECT_NEAR(pupil.cx(), centre.x, 1.5) << "looking straight ahead";
        EXPECT_NEAR(pupil.cy(), centre.y, 1.5);
    }
    // Searches the top third of the frame across its full width, where no eye should reach.
    EXPECT_EQ(Find(stage.frame, kIris, 0, 0, stage.frame.width(), stage.frame.height() / 3).count, 0)
        << "nothing of the eyes far from them";
}

TEST(FaceRender, ClosedLidsHideTheWholeEyeWhereverItLooks) {
    FaceStage stage;
    stage.SetLids(FaceRig::kUpperLidClosed, FaceRig::kLowerLidClosed);
    // Besides straight ahead, the gazes turn the eyes far to the sides, up, down and diagonally,
    // to bring the iris near places where a gap between the lids would let it through.
    const struct {
        const char* what;
        float x, y;
    } gazes[] = {{"ahead", 0, 0}, {"far right", 6, 0}, {"far left", -6, 0}, {"up", 0, 6}, {"down", 0, -6}, {"up-left", -5, 5}};
    for (const auto& g : gazes) {
        stage.rig.r_eye.SetLocalRotation(LookingAt(g.x, g.y));
        stage.rig.l_eye.SetLocalRotation(LookingAt(g.x, g.y));
        stage.Render("closed");
        for (const auto* socket : {&stage.rig.rightSocket, &stage.rig.leftSocket}) {
            const auto box = stage.EyeBox(*socket);
            // The wide tolerance of 60 makes these checks stricter: a pixel that is only close to
            // the colour, such as one blended with the lid at a gap, counts as showing too.
            EXPECT_EQ(stage.FindIn(box, kIris, 60).count, 0) << g.what << ", " << socket->name();
            EXPECT_EQ(stage.FindIn(box, kPupil, 60).count, 0) << g.what;
            EXPECT_EQ(stage.FindIn(box, kEyeball, 60).count, 0) << g.what;
            EXPECT_EQ(stage.FindIn(box, kHighlight, 60).count, 0) << g.what;
            // Guards against passing on an empty picture: the lid has to be there, over more than
            // three times the iris's area.
            EXPECT_GT(stage.FindIn(box, kLid).count, IrisAreaPx(stage) * 3) << g.what;
        }
    }
}

TEST(FaceRender, HalfClosedLidsHideTheIrisPartly) {
    FaceStage stage;
    stage.Render();
    const int open = stage.FindIn(stage.EyeBox(stage.rig.rightSocket), kIris).count;
    // Only the upper lid moves, half of the way to closed; the lower one stays at its open
    // rotation, so the loss of iris comes from the upper lid.
    stage.SetLids(engine::Nlerp(FaceRig::kRightUpperLidOpen, FaceRig::kUpperLidClosed, 0.5f), FaceRig::kLowerLidOpen);
    stage.Render("half");
    const int half = stage.FindIn(stage.EyeBox(stage.rig.rightSocket), kIris).count;
    EXPECT_GT(half, 0);
    // Asks for a clear loss and not a few edge pixels: of 1000 iris pixels when open, fewer than
    // 800 may be left.
    EXPECT_LT(half, open * 0.8);
}

// As the upper lid comes down over the glint, the lid cuts it: the glint shrinks step by step,
// shows cut on the way, and is gone once the lid covers it.
TEST(FaceRender, TheLidCutsTheGlintAsItComesDown) {
    FaceStage stage;
    stage.Render();
    const auto box = stage.EyeBox(stage.rig.rightSocket);
    const int whole = stage.FindIn(box, kHighlight).count;
    // With too few pixels to start from, the fractions of the glint compared below would mean
    // nothing.
    ASSERT_GT(whole, 20);
    int last = whole;
    bool cut = false;
    // Twenty-one renders at fractions 0, 0.05 and so on up to 1, so the first repeats the open lid
    // and the last is fully closed.
    for (int step = 0; step <= 20; ++step) {
        stage.rig.r_upperLid.SetLocalRotation(engine::Nlerp(FaceRig::kRightUpperLidOpen, FaceRig::kUpperLidClosed, static_cast<float>(step) / 20.0f));
        stage.Render();
        const int glint = stage.FindIn(box, kHighlight).count;
        // Compares with the step before and not with the whole glint, which catches a glint that
        // comes back halfway. One pixel of slack allows for edge pixels that cross the colour
        // tolerance.
        EXPECT_LE(glint, last + 1) << "step " << step << ": the glint grew as the lid came down";
        // Stays true once a partly covered glint was seen. With a whole glint of 50 pixels, 1 to
        // 39 count as cut; a glint that vanished in one step would never set it.
        cut = cut || (glint > 0 && glint < whole * 0.8);
        last = glint;
    }
    EXPECT_TRUE(cut) << "a glint the lid half covers shows its other half";
    EXPECT_EQ(last, 0) << "the closed lid covers it";
}

// Half-closed or nearly closed, the lids meet at the eye's corners inside its outline: no white
// runs out to the edge of the eye there.
TEST(FaceRender, TheOpeningBetweenTheLidsEndsInsideTheOutline) {
    // Fractions of the way from open to closed, applied to both lids, with most of them in the
    // second half, where the opening is narrow.
    for (const float closed : {0.25f, 0.5f, 0.75f, 0.9f}) {
        FaceStage stage(1280, 720);
        stage.SetLids(engine::Nlerp(FaceRig::kRightUpperLidOpen, FaceRig::kUpperLidClosed, closed),
                      engine::Nlerp(FaceRig::kLowerLidOpen, FaceRig::kLowerLidClosed, closed));
        stage.Render();
        const engine::Vec2 c = stage.renderer.ToPixel(stage.rig.rightSocket.position());
        const float r = FaceRig::kEyeRadius * stage.renderer.lastView().pixelsPerUnit;
        const auto box = stage.EyeBox(stage.rig.rightSocket);
        int atEdge = 0;
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                // Distances are taken from the pixel's centre, hence the half added to x and y.
                // There is no outer limit, so white beyond the outline counts as well as white in
                // its last two pixels: with a radius of 50, everything farther than 48 from the
                // centre.
                if (std::hypot(static_cast<float>(x) + 0.5f - c.x, static_cast<float>(y) + 0.5f - c.y) > r - 2 && Near(stage.frame.At(x, y), kEyeball, 60)) ++atEdge;
            }
        }
        EXPECT_EQ(atEdge, 0) << closed << " closed";
    }
}

// Where a lid's edge lies over the eye a thin line of a darker shade shows, also across a closed
// eye, whose lids are all one colour.
TEST(FaceRender, LidEdgesShowAsThinDarkerLines) {
    const Rgba8 edge{127, 22, 22, 255};  // the lid colour, darker
    const struct {
        const char* what;
        Quat upper, lower;
    } cases[] = {{"open", FaceRig::kRightUpperLidOpen, FaceRig::kLowerLidOpen},
                 {"closed", FaceRig::kUpperLidClosed, FaceRig::kLowerLidClosed}};
    for (const auto& c : cases) {
        FaceStage stage;
        stage.SetLids(c.upper, c.lower);
        stage.Render(c.what);
        const auto box = stage.EyeBox(stage.rig.rightSocket);
        const float diameter = 2 * FaceRig::kEyeRadius * stage.renderer.lastView().pixelsPerUnit;
        // A narrow tolerance, to tell the edge's shade from the plain colour of the lid beside it.
        const PixelStats line = stage.FindIn(box, edge, 12);
        // The two limits bound the line's mean thickness. For an eye 100 pixels across, the count
        // must lie between 200 and 1000, which is 2 to 10 pixels for a line as long as the eye is
        // wide.
        EXPECT_GT(line.count, diameter * 2) << c.what << ": a line across the eye";
        EXPECT_LT(line.count, diameter * diameter * 0.1) << c.what << ": a thin one";
    }
}

TEST(FaceRender, EachPartTakesItsMaterialsColour) {
    struct Case {
        const char* what;
        // A pointer to member, so that one loop can reach each of the four materials on whatever
        // rig the current stage holds.
        engine::MaterialRef FaceRig::*material;
        Rgba8 before;
    } cases[] = {
        {"iris", &FaceRig::irisMaterial, kIris},
        {"eyelid", &FaceRig::eyelidMaterial, kLid},
        {"eyeball", &FaceRig::eyeballMaterial, kEyeball},
        {"pupil", &FaceRig::pupilMaterial, kPupil},
    };
    const Rgba8 repaint{200, 60, 220, 255};
    for (const auto& c : cases) {
        // A new stage for each case, so the colour set in one does not carry over to the counts of
        // the next.
        FaceStage stage;
        stage.Render();
        const int before = Find(stage.frame, c.before).count;
        // There must be enough of the old colour at the start, or finding none of it after the
        // repaint would prove nothing.
        ASSERT_GT(before, 100) << c.what;
        (stage.rig.*c.material)->SetColor(ToColor(repaint));
        stage.Render(c.what);
        EXPECT_EQ(Find(stage.frame, c.before).count, 0) << c.what << " keeps no pixel of its old colour";
        // The new colour should cover what the old one did. Blended edge pixels may fall on either
        // side of the tolerance, so 2 percent and 8 pixels are allowed: 1000 pixels before may
        // become 972 to 1028.
        EXPECT_NEAR(Find(stage.frame, repaint).count, before, before * 0.02 + 8) << c.what;
    }
}

TEST(FaceRender, TurningAnEyeMovesItsIrisTheDocumentedWay) {
    // FaceRig: a positive horizontal focus goal turns the eyes to the viewer's right, a positive
    // vertical one up (frame y grows downwards).
    const struct {
        const char* what;
        float x, y;
        int dx, dy;  // expected sign of the pupil's move in frame pixels
    } cases[] = {{"right", 4, 0, 1, 0}, {"left", -4, 0, -1, 0}, {"up", 0, 3, 0, -1}, {"down", 0, -3, 0, 1}};
    for (const auto& c : cases) {
        FaceStage stage;
        // Only the right eye is turned; the left one serves as the control at the end of the loop.
        stage.rig.r_eye.SetLocalRotation(LookingAt(c.x, c.y));
        stage.Render(c.what);
        const auto box = stage.EyeBox(stage.rig.rightSocket);
        const PixelStats pupil = stage.FindIn(box, kPupil);
        const PixelStats iris = stage.FindIn(box, kIris);
        ASSERT_GT(pupil.count, 50) << c.what;
        const engine::Vec2 centre = stage.renderer.ToPixel(stage.rig.rightSocket.position());
        const double dx = pupil.cx() - centre.x, dy = pupil.cy() - centre.y;
        // A tenth of the eye's radius in pixels is the least that counts as a move. It scales with
        // the view: for a radius of 50 pixels, 5.
        const double minMove = 0.1 * FaceRig::kEyeRadius * stage.renderer.lastView().pixelsPerUnit;
        // Gives 1, -1 or 0, and 0 for shifts within minMove. This checks the axis that should stay
        // still too: looking right must give 1 for dx and 0 for dy, where a bare comparison with
        // zero would trip over a fraction of a pixel.
        auto sign = [&](double d) { return d > minMove ? 1 : d < -minMove ? -1 : 0; };
        EXPECT_EQ(sign(dx), c.dx) << c.what << ": dx " << dx;
        EXPECT_EQ(sign(dy), c.dy) << c.what << ": dy " << dy;
        EXPECT_EQ(sign(iris.cx() - centre.x), c.dx) << c.what << ": the iris goes with the pupil";
        // The other eye was left looking ahead.
        const auto other = stage.EyeBox(stage.rig.leftSocket);
        EXPECT_NEAR(stage.FindIn(other, kPupil).cx(), stage.renderer.ToPixel(stage.rig.leftSocket.position()).x, 1.5);
    }
}

TEST(FaceRender, ShapesMatchTheRigsGeometry) {
    // The renderer keeps its own table of shapes beside the rig's constants. Nothing in this test
    // derives one from the other, so a size changed in one place alone fails here.
    const render::ShapeTable shapes = render::ShapeTable::FaceDefaults();
    const struct {
        const char* name;
        render::ShapeKind kind;
        float radius;
        // Left empty for the sphere and the disc, whose axis is not compared below.
        Vec3 axis;
    } rig[] = {
        {"eyeball", render::ShapeKind::Sphere, FaceRig::kEyeRadius, {}},
        {"iris", render::ShapeKind::SurfaceCap, FaceRig::kIrisRadius, FaceRig::kFront},
        {"pupil", render::ShapeKind::SurfaceCap, FaceRig::kPupilRadius, FaceRig::kFront},
        {"upperLid", render::ShapeKind::HalfShell, FaceRig::kLidRadius, FaceRig::kUpperLidNormal},
        {"lowerLid", render::ShapeKind::HalfShell, FaceRig::kLidRadius, FaceRig::kLowerLidNormal},
        {"highlight", render::ShapeKind::Disc, FaceRig::kHighlightRadius, {}},
    };
    for (const auto& part : rig) {
        const render::ShapeDesc* s = shapes.Find(part.name);
        // Has to stop the test, as the pointer is read right after.
        ASSERT_NE(s, nullptr) << part.name;
        EXPECT_EQ(s->kind, part.kind) << part.name;
        EXPECT_FLOAT_EQ(s->radius, part.radius) << part.name;
        if (part.kind == render::ShapeKind::SurfaceCap) {
            // A cap lies on the surface of a sphere, so its sphere must have the eyeball's radius,
            // or the iris and pupil would sink into the eyeball or float over it.
            EXPECT_FLOAT_EQ(s->sphereRadius, FaceRig::kEyeRadius) << part.name;
        }
        if (part.kind == render::ShapeKind::SurfaceCap || part.kind == render::ShapeKind::HalfShell) {
            EXPECT_NEAR(engine::Length(s->axis - part.axis), 0, 1e-6f) << part.name;
        }
    }
    // Every part the rig builds names one of these shapes.
    FaceStage stage;
    // A shape name the table lacks gives a warning when drawn (see
    // UnknownShapesAreSkippedWithOneWarning), so a render without warnings shows that the names
    // were found.
    testsupport::LogCapture log;
    stage.Render();
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0u);
}

TEST(FaceRender, FitsTheRigToTheFrame) {
    // Two tall frames and a very wide one, so that the fit is tried with both width and height as
    // the tighter side.
    const struct {
        int width, height;
    } sizes[] = {{540, 1170}, {1080, 2340}, {1280, 400}};
    for (const auto& size : sizes) {
        FaceStage stage(size.width, size.height);
        stage.Render();
        const PixelStats lids = Find(stage.frame, kLid);
        // The bounds start inside out, the minimum at the far end and the maximum at 0, so the
        // first pixel that is not background sets all four.
        int x0 = size.width, x1 = 0, y0 = size.height, y1 = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if (!Near(stage.frame.At(x, y), kBackground, 8)) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        ASSERT_GT(lids.count, 0);
        // The larger of the two shares is the one that limits the fit. Both bounds are inclusive,
        // hence the 1: in a frame 540 wide, columns 27 to 512 are 486 pixels, a fill of 0.9.
        const double fill = std::max((x1 - x0 + 1) / static_cast<double>(size.width), (y1 - y0 + 1) / static_cast<double>(size.height));
        EXPECT_NEAR(fill, 0.9, 0.01) << size.width << " x " << size.height;
        EXPECT_NEAR((x0 + x1) / 2.0, size.width / 2.0, 1.5) << "centred";
        EXPECT_NEAR((y0 + y1) / 2.0, size.height / 2.0, 1.5);
    }
}

TEST(FaceRender, SpritesBlendOverTheEyesByTheirAlpha) {
    FaceStage stage;
    stage.Render();
    const auto box = stage.EyeBox(stage.rig.rightSocket);
    // The counts without a sprite, taken for both eyes: the right one is to change and the left
    // one is not.
    const int iris = stage.FindIn(box, kIris).count;
    const int otherIris = stage.FindIn(stage.EyeBox(stage.rig.leftSocket), kIris).count;
    auto& effect = stage.face.CreateChild("Tear");
    // The offset in z brings the sprite in front of the eye, so that it is blended over the iris
    // instead of hidden by it.
    effect.SetPosition(stage.rig.rightSocket.position() + Vec3{0, 0, -0.03f});
    effect.SetLocalScale({0.05f, 0.05f, 1});  // covers the whole eye
    auto& sprite = effect.AddComponent<engine::SpriteRenderer>();
    sprite.sprite = "Circle";
    sprite.color = {0, 0, 1, 0};
    stage.Render();
    EXPECT_EQ(stage.FindIn(box, kIris).count, iris) << "a clear effect shows nothing";
    // The component is changed in place and rendered again, so this also shows that a new alpha
    // alone gets redrawn.
    sprite.color = {0, 0, 1, 0.5f};
    stage.Render("sprite");
    EXPECT_EQ(stage.FindIn(box, kIris).count, 0);
    // At alpha 0.5 the sprite halves the iris's red and green and takes its blue halfway to 255,
    // about 128 from none. The count must match the old iris within 5 percent, as the sprite
    // covers all of it.
    EXPECT_NEAR(stage.FindIn(box, {0, 100, 128, 255}, 8).count, iris, iris * 0.05) << "the iris, half blue";
    EXPECT_EQ(stage.FindIn(stage.EyeBox(stage.rig.leftSocket), kIris).count, otherIris) << "the other eye is untouched";
}

TEST(FaceRender, UnknownShapesAreSkippedWithOneWarning) {
    FaceStage stage;
    auto& odd = stage.face.CreateChild("Odd");
    odd.AddComponent<engine::MeshRenderer>().shape = "teapot";
    testsupport::LogCapture log;
    stage.Render();
    // The second render is the point: the warning must come once for the shape, not once a frame.
    stage.Render();
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
    EXPECT_TRUE(log.Contains("teapot"));
    EXPECT_GT(Find(stage.frame, kIris).count, 0) << "the rest is drawn";
}

// Loads the fourteen emotion clips into the stage's clip player.
::testing::AssertionResult LoadClips(FaceStage& stage) {
    // The clip files are read from the source tree into memory under the paths the loader asks
    // for, so that the real clips are used without the app's own asset access. The first file that
    // can't be opened ends it with its path as the message, and a loader error is passed on, for
    // the caller to assert on.
    testsupport::fakes::FakeAssets assets;
    for (const auto label : EmotionClips::Labels) {
        const std::string path = EmotionClips::PathOf(label);
        std::ifstream in(std::string(ZELTO_SOURCE_ASSETS_DIR) + "/" + path);
        if (!in) return ::testing::AssertionFailure() << path;
        std::stringstream text;
        text << in.rdbuf();
        assets.texts[path] = text.str();
    }
    const auto loaded = EmotionClips::LoadAll(assets, stage.rig.anim);
    if (!loaded.ok) return ::testing::AssertionFailure() << loaded.error;
    return ::testing::AssertionSuccess();
}

// Puts the rig in the first frame of one clip.
void PoseRig(FaceStage& stage, std::string_view label) {
    // One state gets full weight and the others are disabled at weight 0, so the pose is that
    // clip's alone, with nothing blended in from the pose before. A label that matches no state
    // leaves them all disabled, and no failure is reported.
    for (std::size_t i = 0; i < stage.rig.anim.stateCount(); ++i) {
        auto& s = stage.rig.anim.state(i);
        s.enabled = s.name() == label;
        s.weight = s.enabled ? 1.0f : 0.0f;
        s.time = 0;
    }
    // Comes last, because it applies the states as they were just set to the rig.
    stage.rig.anim.Sample(0);
}

// Gives each of its tests a stage with the clips already loaded. Pose puts the rig into a clip and
// renders it, so a test can go from pose to pose on one stage.
class PoseClips : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test judges a rig without
    // clips.
    void SetUp() override { ASSERT_TRUE(LoadClips(stage)); }

    // Returns a reference, not a picture of its own: the next call may draw over it, so a caller
    // that compares two poses has to copy the first.
    const render::Frame& Pose(std::string_view label) {
        PoseRig(stage, label);
        // The label is a view that need not end in a null character, so it goes through a string,
        // which lives until the call returns.
        return stage.Render(std::string(label).c_str());
    }

    FaceStage stage;
};

TEST_F(PoseClips, EveryPoseLooksClearlyDifferentFromTheDefault) {
    // Held by value, since the loop renders other poses while still comparing with this one.
    const render::Frame neutral = Pose("default");
    const auto box = stage.EyeBox(stage.rig.rightSocket);
    // Twice the box of one eye, to stand for both. The least change asked for is a twentieth of
    // it: boxes of 100 by 100 give 20000, so more than 1000 pixels must differ.
    const int boxArea = (box.x1 - box.x0) * (box.y1 - box.y0) * 2;
    const int neutralIris = Find(neutral, kIris).count;
    for (const std::string_view label : {"pose_angry", "pose_happy", "pose_sad", "pose_tired", "pose_surprise",
                                         "pose_fear", "pose_disgust"}) {
        const render::Frame& f = Pose(label);
        int changed = 0;
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) changed += Near(f.At(x, y), neutral.At(x, y), 60) ? 0 : 1;
        EXPECT_GT(changed, boxArea / 20) << label << ": " << changed << " pixels changed";
        EXPECT_GT(Find(f, kIris).count, 0) << label << " still shows the eyes";
        // The changed pixels could all be lid; a different iris count shows that the pose also
        // alters how much of the eye is seen.
        EXPECT_NE(Find(f, kIris).count, neutralIris) << label;
    }
}

// Every pose that leaves a glint uncovered shows it in both eyes, as much of it as the lids
// leave (a lid that touches it no longer takes all of it away).
TEST_F(PoseClips, BothEyesShowTheirGlintInEveryOpenPose) {
    for (const std::string_view label : {"default", "pose_angry", "pose_happy", "pose_sad", "pose_surprise", "pose_fear",
                                         "pose_disgust", "anim_rage"}) {
        Pose(label);
        for (const auto* socket : {&stage.rig.rightSocket, &stage.rig.leftSocket}) {
            // A few pixels are enough, as the lids may cut the glint, but one or two stray matches
            // are not.
            EXPECT_GT(stage.FindIn(stage.EyeBox(*socket), kHighlight).count, 5) << label << ", " << socket->name();
        }
    }
}

// A lid's darker edge runs where the lid crosses the eye and ends at the eye's outline: it
// never runs on along the outline as a rim round the eye, also where a slanted lid meets the
// outline at a shallow angle (the angry and rage poses).
TEST(FaceRenderPoses, LidEdgesEndAtTheEyesOutline) {
    // A larger frame than the default, which gives the thin ring examined below enough pixels.
    FaceStage stage(1280, 720);
    ASSERT_TRUE(LoadClips(stage));
    const Rgba8 edge{127, 22, 22, 255};  // the lid colour, darker
    for (const auto label : EmotionClips::Labels) {
        PoseRig(stage, label);
        stage.Render(std::string(label).c_str());
        for (const auto* socket : {&stage.rig.rightSocket, &stage.rig.leftSocket}) {
            const engine::Vec2 c = stage.renderer.ToPixel(socket->position());
            const float r = FaceRig::kEyeRadius * stage.renderer.lastView().pixelsPerUnit;
            // The degrees of the outline along which the edge's shade lies just inside it.
            std::array<bool, 360> shaded{};
            const auto box = stage.EyeBox(*socket);
            for (int y = box.y0; y < box.y1; ++y) {
                for (int x = box.x0; x < box.x1; ++x) {
                    const float dx = static_cast<float>(x) + 0.5f - c.x, dy = static_cast<float>(y) + 0.5f - c.y;
                    const float d = std::hypot(dx, dy);
                    // A ring 2.5 pixels wide, from 4 to 1.5 inside the outline. It stops short of
                    // the outline, where anti-aliasing mixes the lid with the background and could
                    // give a similar shade by chance.
                    if (d > r - 4 && d < r - 1.5f && Near(stage.frame.At(x, y), edge, 12)) {
                        // Marks whole degrees, so several pixels at one angle count once. The
                        // angle runs from -180 to 180, and 180 is added to make it an index: a
                        // pixel due right of the centre gives 180, and one due left may give 360,
                        // which the remainder wraps to 0.
                        shaded[static_cast<std::size_t>(std::lround(std::atan2(dy, dx) * 180 / 3.14159265f + 180)) % 360] = true;
                    }
                }
            }
            // An edge that ends at the outline leaves a degree or so where it crosses (four
            // crossings at most); one that runs along it takes ten and more.
            EXPECT_LE(std::count(shaded.begin(), shaded.end(), true), 6) << label << ", " << socket->name();
        }
    }
}

// Every pose, open, blinking (the lids on their way from the pose to closed, as a blink moves
// them) and closed, portrait and landscape: the eye's outline is its eyeball's disc, nothing of
// the lids or the white lies outside it, and a closed eye shows neither white nor glint.
TEST(FaceRenderPoses, EyesStayRoundAndCloseWholeInEveryPoseAndBlink) {
    const struct {
        int width, height;
    } sizes[] = {{540, 1170}, {1280, 720}};
    // 0 is the pose itself and 1 is fully closed.
    const float blinks[] = {0, 0.5f, 0.8f, 1};
    for (const auto& size : sizes) {
        FaceStage stage(size.width, size.height);
        ASSERT_TRUE(LoadClips(stage));
        for (const auto label : EmotionClips::Labels) {
            PoseRig(stage, label);
            // Kept before the blinks, which overwrite the lids' rotations. Each fraction then
            // starts from the pose; starting from the last blink would close the lids further than
            // the fraction says.
            const Quat pose[] = {stage.rig.r_upperLid.localRotation(), stage.rig.r_lowerLid.localRotation(),
                                 stage.rig.l_upperLid.localRotation(), stage.rig.l_lowerLid.localRotation()};
            for (const float blink : blinks) {
                stage.rig.r_upperLid.SetLocalRotation(engine::Slerp(pose[0], FaceRig::kUpperLidClosed, blink));
                stage.rig.r_lowerLid.SetLocalRotation(engine::Slerp(pose[1], FaceRig::kLowerLidClosed, blink));
                stage.rig.l_upperLid.SetLocalRotation(engine::Slerp(pose[2], FaceRig::kUpperLidClosed, blink));
                stage.rig.l_lowerLid.SetLocalRotation(engine::Slerp(pose[3], FaceRig::kLowerLidClosed, blink));
                // Names both the render and the failure messages, for example
                // 540x1170_pose_sad_blink50.
                const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) + "_" +
                                         std::string(label) + "_blink" + std::to_string(static_cast<int>(blink * 100));
                stage.Render(what.c_str());
                for (const auto* socket : {&stage.rig.rightSocket, &stage.rig.leftSocket}) {
                    const engine::Vec2 c = stage.renderer.ToPixel(socket->position());
                    const float r = FaceRig::kEyeRadius * stage.renderer.lastView().pixelsPerUnit;
                    const auto box = stage.EyeBox(*socket);
                    int outside = 0, holes = 0;
                    for (int y = box.y0; y < box.y1; ++y) {
                        for (int x = box.x0; x < box.x1; ++x) {
                            const float d = std::hypot(static_cast<float>(x) + 0.5f - c.x, static_cast<float>(y) + 0.5f - c.y);
                            // Almost exact, so that a pixel with even a little of the eye blended
                            // in does not pass for background.
                            const bool background = Near(stage.frame.At(x, y), kBackground, 2);
                            // Between 1 pixel inside and 1.5 outside the outline nothing is
                            // judged, as edge pixels may be either. With a radius of 50, pixels
                            // beyond 51.5 must be background and those within 49 must not.
                            if (d > r + 1.5f && !background) ++outside;  // past the anti-aliased edge
                            if (d < r - 1 && background) ++holes;
                        }
                    }
                    EXPECT_EQ(outside, 0) << what << ", " << socket->name() << ": drawn outside the eye's disc";
                    EXPECT_EQ(holes, 0) << what << ", " << socket->name() << ": background inside the eye's disc";
                    // Only at the end of the blink do both lids have to meet; before that white
                    // and glint may show.
                    if (blink == 1) {
                        EXPECT_EQ(stage.FindIn(box, kEyeball, 60).count, 0) << what << ", " << socket->name();
                        EXPECT_EQ(stage.FindIn(box, kHighlight, 60).count, 0) << what << ", " << socket->name();
                    }
                }
            }
        }
    }
}

}  // namespace
