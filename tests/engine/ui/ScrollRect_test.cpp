/*
 * Checks that a masked list scrolls by wheel, finger and code, and that its rows still take taps.
 * The fixture builds the object tree for each test; its helpers set the global Input and then run
 * a frame, so the components meet the input inside a normal scene step. Row buttons add their
 * index to `clicked`, which is how a tap is told from a drag. Offsets are pixels scrolled down
 * from the first row, from 0 to 700.
 */
#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/TouchTracker.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "support/Stage.h"

namespace {

using engine::GameObject;
using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;
using testsupport::kFrame;
using namespace engine::ui;

RectTransform& Place(GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    auto& t = o.AddComponent<RectTransform>();
    t.anchorMin = anchorMin;
    t.anchorMax = anchorMax;
    t.pivot = pivot;
    t.anchoredPosition = position;
    t.sizeDelta = size;
    return t;
}

// A list 300 px tall at (100, 100) holding ten 100 px rows: 1000 px of content, 700 px to scroll.
class List : public ::testing::Test {
protected:
    List() {
        engine::Screen::SetSize(1000, 1000);
        engine::Input::Reset();
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<UiInput>();
        Place(viewport, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 300});
        viewport.AddComponent<Image>().color = {0, 0, 0, 0};
        viewport.AddComponent<RectMask>();
        scroll.content = &Place(content, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        scroll.contentHeight = 1000;
        for (int i = 0; i < 10; ++i) {
            GameObject& row = content.CreateChild("Row" + std::to_string(i));
            // Rows hang from the top edge of the content at its full width: row 2 sits 200 px down
            // and ends at 300.
            Place(row, {0, 1}, {1, 1}, {0.5f, 1}, {0, -100.0f * static_cast<float>(i)}, {0, 100});
            row.AddComponent<Image>();
            subs.push_back(row.AddComponent<Button>().onClick.Connect([this, i] { clicked.push_back(i); }));
        }
        Place(bar, {1, 0}, {1, 1}, {1, 0.5f}, {}, {8, 0});
        scroll.scrollbar = &bar;
        scroll.handle = &Place(handle, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        // One step without input lets the components run before a test looks at them; the scroll
        // bar test reads the handle straight away.
        scene.Step(kFrame);
    }
    ~List() override { engine::Input::Reset(); }

    // Input is closed off only after the step has used it. The wheel test needs notches not to
    // carry over: -20 and then 3 must end at 400.
    void Frame() {
        scene.Step(kFrame);
        engine::Input::EndFrame();
    }
    void Wheel(Vec2 at, float notches) {
        engine::Input::SetMousePosition(at);
        engine::Input::AddScroll({0, notches});
        Frame();
    }
    // Replaces the whole touch list with one touch of finger 0, so each call is one frame in that
    // finger's life.
    void Finger(Vec2 at, TouchPhase phase) {
        const Touch t{0, at, 1, 1, phase, 1};
        engine::Input::SetTouches(&t, 1);
        Frame();
    }
    // Moves in four equal parts, the last landing on `to`: from y 150 to 350 the finger passes
    // 200, 250, 300 and 350. The closing frame without touches lets the components see the finger
    // gone.
    void Drag(Vec2 from, Vec2 to) {
        Finger(from, TouchPhase::Began);
        for (int step = 1; step <= 4; ++step) {
            const float k = static_cast<float>(step) / 4;
            Finger({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k}, TouchPhase::Moved);
        }
        Finger(to, TouchPhase::Ended);
        engine::Input::ClearTouches();
        Frame();
    }
    void Tap(Vec2 at) {
        Finger(at, TouchPhase::Began);
        Finger(at, TouchPhase::Ended);
        engine::Input::ClearTouches();
        Frame();
    }

    // Order matters here: each reference is initialised from a member above it, and all of them
    // point into the scene.
    engine::Scene scene;
    GameObject& canvas = scene.CreateObject("Canvas");
    GameObject& viewport = canvas.CreateChild("Viewport");
    ScrollRect& scroll = viewport.AddComponent<ScrollRect>();
    GameObject& content = viewport.CreateChild("Content");
    GameObject& bar = viewport.CreateChild("Scrollbar");
    GameObject& handle = bar.CreateChild("Handle");
    std::vector<engine::Subscription> subs;
    std::vector<int> clicked;
};

TEST_F(List, TheWheelOverTheListScrollsItWithinItsContent) {
    scroll.wheelStep = 100;
    // The view covers x 100 to 500 and y 100 to 400, so this is its centre. Two notches of 100 px
    // give 200.
    Wheel({300, 250}, -2);
    EXPECT_FLOAT_EQ(scroll.offset(), 200) << "toward the user: further down the list";
    Wheel({700, 250}, -2);
    EXPECT_FLOAT_EQ(scroll.offset(), 200) << "the wheel beside the list leaves it";
    // This asks for 200 + 2000 px and is held at 700, the 1000 px of content less the 300 px view.
    Wheel({300, 250}, -20);
    EXPECT_FLOAT_EQ(scroll.offset(), 700) << "stops at the last row";
    Wheel({300, 250}, 3);
    EXPECT_FLOAT_EQ(scroll.offset(), 400);
    Wheel({300, 250}, 30);
    EXPECT_FLOAT_EQ(scroll.offset(), 0) << "stops at the first row";
}

TEST_F(List, ADragScrollsWithoutTappingAndAShortPressStillTaps) {
    Drag({300, 150}, {300, 350});  // finger up by 200 px, starting on a row
    EXPECT_NEAR(scroll.offset(), 200, 0.5f);
    EXPECT_TRUE(clicked.empty()) << "a drag is no tap";
    // The view's top edge is at y 400, so 395 is 5 px below it; with 200 px scrolled that is 205
    // px into the content.
    Tap({300, 395});  // the top of the view now shows row 2
    EXPECT_EQ(clicked, std::vector<int>{2});
    Drag({300, 350}, {300, 150});
    EXPECT_NEAR(scroll.offset(), 0, 0.5f);
    clicked.clear();
    Tap({300, 50});  // row 3 lies under the view: cut off, it takes no touch
    EXPECT_TRUE(clicked.empty());
}

TEST_F(List, APressDragsTheListOnlyOnceItHasMovedMoreThanTwelvePixels) {
    struct Case {
        Vec2 by;
        bool drags;
    };
    // The limit is on straight-line distance, and 12 itself is not over it: (8, 8) is about 11.3
    // px and stays a press, (9, 9) is about 12.7 px and drags.
    const Case cases[] = {{{0, 12}, false}, {{0, 12.5f}, true}, {{8, 8}, false}, {{9, 9}, true}, {{0, -13}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.by.x << ", " << c.by.y);
        scroll.ScrollTo(0);
        clicked.clear();
        // As a backend feeds it: raw events, the frame's touches published before each frame.
        engine::TouchTracker finger;
        const Vec2 from{300, 150};  // on row 2
        finger.Press(1, from);
        // Each turn publishes the position set by the turn before, so the full distance is
        // published only after the loop.
        for (int step = 1; step <= 4; ++step) {
            finger.Publish();
            Frame();
            const float k = static_cast<float>(step) / 4;
            finger.Move(1, {from.x + c.by.x * k, from.y + c.by.y * k});
        }
        finger.Publish();
        Frame();
        finger.Release(1);
        // The first of these frames carries the ended touch, the second has none.
        for (int i = 0; i < 2; ++i) {
            finger.Publish();
            Frame();
        }
        EXPECT_EQ(clicked.empty(), c.drags) << "a press that drags is no tap";
        // Once a drag starts, the whole distance counts, not just the part beyond 12 px: 12.5 up
        // scrolls 12.5. Dragging 13 px down is still a drag, but the offset is already at 0 and
        // stays there.
        EXPECT_NEAR(scroll.offset(), c.drags ? std::max(0.0f, c.by.y) : 0.0f, 0.01f);
    }
}

TEST_F(List, TheScrollBarShowsOnlyWhenThereIsMoreAndWhereTheViewIs) {
    ASSERT_TRUE(bar.activeSelf());
    auto* h = handle.GetComponent<RectTransform>();
    EXPECT_FLOAT_EQ(h->anchorMax.y, 1);
    EXPECT_FLOAT_EQ(h->anchorMin.y, 0.7f) << "three of ten rows in view";
    // No frame runs before the checks, so ScrollTo itself has to move the handle.
    scroll.ScrollTo(700);
    EXPECT_FLOAT_EQ(h->anchorMin.y, 0);
    EXPECT_FLOAT_EQ(h->anchorMax.y, 0.3f);

    scroll.contentHeight = 250;  // rows went away: everything fits
    // contentHeight is a plain field, so the new height takes effect in the next frame, which
    // pulls the offset back from 700.
    Frame();
    EXPECT_FLOAT_EQ(scroll.offset(), 0);
    EXPECT_FALSE(bar.activeSelf());
}

}  // namespace
