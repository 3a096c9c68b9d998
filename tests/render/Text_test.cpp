/*
 * Draws labels through the UI stage and judges them by the pixels they light, and tests font
 * loading and text measuring directly. A typical test sets a label's fields, calls Render, then
 * reduces the frame to a bounding box with InkOf or counts a colour with Find. The label stays in
 * the scene between renders, so fields set earlier in a test still hold in its later steps. The
 * measuring tests skip the stage and pass a loaded font and a style to TextPainter.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "UiStage.h"
#include "engine/GuiLabels.h"
#include "engine/ui/Text.h"
#include "render/Font.h"
#include "render/TextPainter.h"
#include "support/LogCapture.h"

namespace {

using engine::ui::Text;
using engine::ui::TextAnchor;
using render::Rgba8;
using namespace rendertest;

constexpr Rgba8 kWhite{255, 255, 255, 255};

// Bounding box of non-black pixels, frame rows.
struct Ink {
    // With no ink the box stays inverted, x0 huge and x1 at -1, so tests look at count before
    // trusting the edges. Both ends are inclusive: a height in rows is y1 - y0 + 1.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};
Ink InkOf(const render::Frame& f) {
    Ink k;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) {
            const Rgba8 p = f.At(x, y);
            // Drops the faintest edge pixels: a grey of 19 per channel sums to 57 and is skipped,
            // one of 20 sums to 60 and counts.
            if (p.r + p.g + p.b < 60) continue;
            ++k.count;
            k.x0 = std::min(k.x0, x);
            k.y0 = std::min(k.y0, y);
            k.x1 = std::max(k.x1, x);
            k.y1 = std::max(k.y1, y);
        }
    return k;
}

TEST(Font, LoadSaysWhatIsWrong) {
    const std::string notFont = ::testing::TempDir() + "not_a_font.ttf";
    std::ofstream(notFont) << "hello, I am plain text";
    // Opening a FIFO would wait for a writer that never comes.
    const std::string fifo = ::testing::TempDir() + "font_fifo.ttf";
    ::unlink(fifo.c_str());
    // mkfifo fails if the name already exists, so one left by an earlier run is unlinked first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Covers four failures: a missing file, a file with the wrong contents, a FIFO and a
    // directory. Each must return no font and name its path in the error.
    for (const std::string& path : {std::string("/nonexistent/dir/font.ttf"), notFont, fifo, ::testing::TempDir()}) {
        const render::FontLoadResult r = render::Font::Load(path);
        EXPECT_EQ(r.font, nullptr) << path;
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    }
    ::unlink(fifo.c_str());
    const auto ok = render::Font::Load(render::Font::kDefaultPath);
    ASSERT_NE(ok.font, nullptr) << ok.error;
    EXPECT_TRUE(ok.error.empty());
}

TEST(TextRender, LabelInksInsideItsRectOnly) {
    UiStage stage;
    auto& label = stage.Add<Text>("label", 50, 100, 200, 60);
    label.color = {1, 1, 1, 1};
    label.fontSize = 24;
    struct Case {
        const char* what;
        const char* text;
        bool wrap;
    } cases[] = {
        {"short", "Hello", true},
        {"too long for one line, wrapped", "Searching for dongles nearby, please wait a moment", true},
        {"too long and not wrapped", "Searching for dongles nearby, please wait a moment", false},
        {"more lines than fit", "one\ntwo\nthree\nfour\nfive", true},
    };
    for (const auto& c : cases) {
        label.text = c.text;
        label.wrap = c.wrap;
        stage.Render("label");
        // The wide tolerance of 80 lets partly covered glyph edges count as white.
        EXPECT_GT(stage.FindIn(kWhite, 50, 100, 200, 60, 80).count, 40) << c.what;
        EXPECT_EQ(stage.InkOutside(50, 100, 200, 60), 0) << c.what;
    }
    // Wrapping puts the rest on further lines instead of past the right edge.
    label.text = "aaaa bbbb cccc dddd eeee ffff";
    label.wrap = true;
    label.alignment = TextAnchor::UpperLeft;
    stage.Render();
    const Ink wrapped = InkOf(stage.frame);
    label.wrap = false;
    stage.Render();
    const Ink single = InkOf(stage.frame);
    // A second line adds a whole line step to the height of the ink, so the wrapped text must be
    // well over the single line's height. The 1.8 leaves room for lines set a little closer than
    // their ink is tall.
    EXPECT_GT(wrapped.y1 - wrapped.y0, (single.y1 - single.y0) * 1.8);
}

TEST(TextRender, AlignmentPlacesTheTextInTheRect) {
    UiStage stage;
    auto& label = stage.Add<Text>("label", 40, 40, 300, 200);
    label.color = {1, 1, 1, 1};
    label.fontSize = 20;
    label.text = "Zelto";
    // The rect's y counts up from the bottom while frame rows count down, so its top edge is 40 +
    // 200 units above the bottom. In a frame of 300 rows that would be row 60.
    const int top = stage.frame.height() - 240;  // the rect, frame rows
    for (int a = 0; a < 9; ++a) {
        // Relies on the nine anchors being numbered row by row from the upper left: 5 gives column
        // 5 % 3 = 2 and row 5 / 3 = 1, the right end of the middle row.
        label.alignment = static_cast<TextAnchor>(a);
        stage.Render();
        const Ink k = InkOf(stage.frame);
        const double cx = (k.x0 + k.x1) / 2.0 - 40, cy = (k.y0 + k.y1) / 2.0 - top;  // within the rect
        const int column = a % 3, row = a / 3;
        // The rect is split into thirds, 100 px wide and about 67 high, and the centre of the ink
        // must fall in the anchor's third. A centre at x 150 gives column 1.
        EXPECT_EQ(static_cast<int>(cx / 100), column) << "alignment " << a << ": x " << cx;
        EXPECT_EQ(static_cast<int>(cy / (200.0 / 3)), row) << "alignment " << a << ": y " << cy;
    }
}

TEST(TextRender, RichTextColoursAStretchAndHidesItsTags) {
    UiStage stage;
    auto& label = stage.Add<Text>("label", 10, 100, 380, 60);
    label.color = {1, 1, 1, 1};
    label.fontSize = 30;
    label.text = "<color=red>AAA</color>BBB";
    stage.Render("rich");
    const Ink rich = InkOf(stage.frame);
    EXPECT_GT(Find(stage.frame, {255, 0, 0, 255}, 0, 0, 1 << 30, 1 << 30, 40).count, 30);
    EXPECT_GT(Find(stage.frame, kWhite, 0, 0, 1 << 30, 1 << 30, 40).count, 30);
    label.text = "AAABBB";
    stage.Render();
    const Ink plain = InkOf(stage.frame);
    // Same six letters with and without tags; one pixel is allowed for rounding where the colour
    // changes.
    EXPECT_NEAR(rich.x1 - rich.x0, plain.x1 - plain.x0, 1) << "the tags take no room";
    label.richText = false;
    label.text = "<color=red>AAA</color>BBB";
    stage.Render();
    // With rich text off, 25 characters are drawn instead of 6, so even cut off at the rect's edge
    // the line is more than twice as wide.
    EXPECT_GT(InkOf(stage.frame).x1 - InkOf(stage.frame).x0, (plain.x1 - plain.x0) * 2) << "shown as written";
}

TEST(TextRender, UnusableFontFileDrawsNoTextAndSaysSoOnce) {
    UiStage stage;
    auto& label = stage.Add<Text>("label", 50, 100, 200, 60);
    label.color = {1, 1, 1, 1};
    label.text = "Hello";
    // Must exist before UseFontFile is called, or the error logged for the bad path could be
    // missed.
    testsupport::LogCapture log;
    EXPECT_FALSE(stage.renderer.UseFontFile("/nonexistent/font.ttf"));
    stage.Render();
    stage.Render();
    EXPECT_EQ(InkOf(stage.frame).count, 0);
    // One error for the failed call and both renders together: a message repeated each frame would
    // make this 2 or more.
    ASSERT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains("/nonexistent/font.ttf"));

    // A failed font must not stick: the same renderer draws again once it is given a usable file.
    EXPECT_TRUE(stage.renderer.UseFontFile(render::Font::kDefaultPath));
    stage.Render();
    EXPECT_GT(InkOf(stage.frame).count, 0);

    label.fontSize = 1e9f;  // drawn at the largest size, and said once
    stage.Render();
    stage.Render();
    // Counts from the start of the capture, so this also shows that the earlier steps logged no
    // warning.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
}

TEST(TextRender, SizeScalesWithTheCanvas) {
    int heights[2];
    for (int i = 0; i < 2; ++i) {
        // A fresh stage each time round, so no layout or cached text from the first scale reaches
        // the second.
        UiStage stage;
        // Halving the reference resolution doubles the pixels per unit. The label ends at 190 by
        // 140 units, so it fits the smaller canvas too.
        stage.canvas.GetComponent<engine::ui::Canvas>()->referenceResolution = i == 0 ? engine::Vec2{400, 300} : engine::Vec2{200, 150};
        auto& label = stage.Add<Text>("label", 10, 10, 180, 130);  // layout units
        label.color = {1, 1, 1, 1};
        label.fontSize = 20;
        label.text = "Hg";
        stage.Render();
        const Ink k = InkOf(stage.frame);
        heights[i] = k.y1 - k.y0 + 1;
    }
    EXPECT_NEAR(heights[1], heights[0] * 2, 3) << "a unit is two pixels on the second canvas";
}

TEST(TextRender, MeasureCountsLinesAndBreaksAtSpaces) {
    auto loaded = render::Font::Load(render::Font::kDefaultPath);
    ASSERT_TRUE(loaded.font) << loaded.error;
    render::TextPainter painter;
    render::TextStyle style;
    style.pixelSize = 20;
    const auto one = painter.Measure(*loaded.font, "word", style, 1000);
    // One and a half words wide: room for the first word but not for both, which forces the break
    // at the space.
    const auto two = painter.Measure(*loaded.font, "word word", style, one.width * 1.5f);
    // The empty line between the two newlines counts, giving a, b, blank and c.
    const auto forced = painter.Measure(*loaded.font, "a\nb\n\nc", style, 1000);
    // Sixteen letters in a box as wide as four have no space to break at, so the word itself must
    // be split.
    const auto longWord = painter.Measure(*loaded.font, "abcdefghijklmnop", style, one.width);
    EXPECT_EQ(one.lines, 1);
    EXPECT_EQ(two.lines, 2);
    EXPECT_NEAR(two.width, one.width, 0.5f) << "the breaking space takes no room";
    EXPECT_EQ(forced.lines, 4);
    EXPECT_GT(longWord.lines, 2) << "a word longer than the box breaks inside";
    style.wrap = false;
    EXPECT_EQ(painter.Measure(*loaded.font, "word word", style, one.width).lines, 1);
}

TEST(TextRender, AnElidedLineEndsInAnEllipsisInsideItsBox) {
    auto loaded = render::Font::Load(render::Font::kDefaultPath);
    ASSERT_TRUE(loaded.font) << loaded.error;
    // A reference into loaded, which owns the font and so has to outlive every Measure call below.
    render::Font& font = *loaded.font;
    render::TextPainter painter;
    render::TextStyle style;
    style.pixelSize = 20;
    style.wrap = false;
    style.elide = true;
    const char* name = "Zelto-Classroom-Robot-Number-Twelve";
    // The three bytes are the UTF-8 form of the single ellipsis character, measured alone to know
    // how much room it takes from the name.
    const float ellipsis = painter.Measure(font, "\xE2\x80\xA6", style, 1000).width;
    for (const float box : {60.0f, 150.0f, 250.0f}) {
        const auto cut = painter.Measure(font, name, style, box);
        EXPECT_EQ(cut.lines, 1) << box;
        EXPECT_LE(cut.width, box) << box;
        // Guards against cutting too much. Besides the ellipsis, up to 20 px may stay empty, room
        // for a next letter that did not fit: a box of 150 must still be filled past 130 less the
        // ellipsis.
        EXPECT_GT(cut.width, box - ellipsis - 20) << box << ": as much of the name as fits is kept";
    }
    const auto whole = painter.Measure(font, "Zelto", style, 1000);
    // The box is exactly as wide as the text, the edge case where a strict comparison or a
    // rounding error would cut a name that fits.
    EXPECT_FLOAT_EQ(painter.Measure(font, "Zelto", style, whole.width).width, whole.width) << "what fits is left alone";
    style.wrap = true;
    // elide is still on here, so more than one line shows that wrap takes precedence over it.
    EXPECT_GT(painter.Measure(font, "Zelto Classroom Robot", style, 150).lines, 1) << "wrapped text is never elided";
}

}  // namespace

namespace {

TEST(TextRender, GuiPassLabelsAreDrawnOverTheFrameUntilTheNextPass) {
    rendertest::UiStage stage;
    // The order matters: Step begins a new pass, the label is added after it, and Render then
    // draws what that pass holds. Stepping after the label would drop it, as the end of this test
    // shows.
    stage.scene.Step(0.1f);  // a GUI pass with no labels
    engine::GUI::Label(100, 40, 200, 30, "pose_happy(0.5), ", TextAnchor::UpperCenter);
    const Ink ink = InkOf(stage.Render());
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.x0, 100);
    EXPECT_LE(ink.x1, 300);
    EXPECT_GE(ink.y0, 40) << "label rectangles count from the top of the screen";
    // The rect's bottom edge, 40 + 30, in rows counted from the top. A label placed from the
    // bottom instead would land outside 40 to 70.
    EXPECT_LE(ink.y1, 70);
    stage.scene.Step(0.1f);  // nobody draws the label again
    EXPECT_EQ(InkOf(stage.Render()).count, 0);
}

}  // namespace
