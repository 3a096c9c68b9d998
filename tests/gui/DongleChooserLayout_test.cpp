/*
 * Checks that a stacked list passes the height of its shown entries to a scroll view, and that the
 * view's offset and bar follow it. The single test overfills a viewport 300 high, scrolls to the
 * end, then hides most rows. Layout happens during a scene step, so each change is followed by one
 * before anything is read.
 */
#include "gui/DongleChooserLayout.h"

#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "gui/LayoutKit.h"
#include "support/Stage.h"

namespace {

using engine::GameObject;
using Orbenix::GUI::DongleChooserLayout;
using Orbenix::GUI::Place;
using Orbenix::GUI::StackedList;
namespace Kit = Orbenix::GUI::LayoutKit;

// The list's stack tells its scroll view how tall the shown entries are, so the view can reach
// the last of a classroom's dongles and its bar shows that there are more.
TEST(StackedList, ShownEntriesSetTheScrollViewsReach) {
    engine::Screen::SetSize(1000, 1000);
    engine::Scene scene;
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    canvas.AddComponent<engine::ui::RectTransform>();
    GameObject& viewport = Kit::Widget(canvas, "Viewport", Place::Corner({0, 0}, {0, 0}, {400, 300}));
    GameObject& entries = Kit::Widget(viewport, "Entries", Place::Fill());
    GameObject& bar = Kit::Widget(viewport, "Scrollbar", Place::Fill({1, 0}, {1, 1}, {-8, 0}, {}));
    auto& scroll = viewport.AddComponent<engine::ui::ScrollRect>();
    scroll.content = entries.GetComponent<engine::ui::RectTransform>();
    scroll.scrollbar = &bar;
    auto& stack = entries.AddComponent<StackedList>();
    stack.itemHeight = DongleChooserLayout::kEntryHeight;
    stack.spacing = DongleChooserLayout::kEntrySpacing;
    // This pointer is how the stack reaches the view; the test itself never sets contentHeight.
    stack.scroll = &scroll;

    std::vector<GameObject*> rows;
    for (int i = 0; i < 12; ++i) rows.push_back(&Kit::Widget(entries, "Entry" + std::to_string(i), Place::Fill()));
    rows[3]->SetActive(false);  // a hidden entry takes no room
    scene.Step(testsupport::kFrame);
    // Twelve rows less the hidden one leave 11 heights and the 10 gaps between them. Counting the
    // hidden row would add one of each.
    const float reach = 11 * DongleChooserLayout::kEntryHeight + 10 * DongleChooserLayout::kEntrySpacing;
    EXPECT_FLOAT_EQ(scroll.contentHeight, reach);
    EXPECT_TRUE(bar.activeSelf());
    // Far more than the content is tall, so the offset must be held at its maximum: content height
    // less the viewport's 300.
    scroll.ScrollBy(10000);
    scene.Step(testsupport::kFrame);
    EXPECT_FLOAT_EQ(scroll.offset(), reach - 300) << "the last entry can be brought into view";

    // Row 3 is already hidden, so hiding 4 to 11 leaves rows 0 to 2. The old offset now lies
    // beyond the content and has to be pulled back to 0.
    for (std::size_t i = 4; i < rows.size(); ++i) rows[i]->SetActive(false);
    scene.Step(testsupport::kFrame);
    EXPECT_FLOAT_EQ(scroll.offset(), 0) << "three entries fit: the view goes back to the top";
    EXPECT_FALSE(bar.activeSelf());
}

}  // namespace
