/*
 * Tests that the y of a scroll area's minimum offset follows the visibility of a hint object. Each
 * test builds a small wired scene, then toggles the hint and steps a frame, since the component
 * reacts during a step. A size flag is worked out when the component becomes active, and an offset
 * is written only when the hint's visibility disagrees with that flag.
 */
#include "gui/DongleConnectMenuResizer.h"

#include <gtest/gtest.h>

#include "engine/Scene.h"
#include "engine/ui/RectTransform.h"
#include "support/Stage.h"

namespace {

using Orbenix::GUI::DongleConnectMenuResizer;

using testsupport::kFrame;

struct Resizer {
    explicit Resizer(float startOffset, bool hintShown) {
        // The root stays inactive until the fields are filled, because activating it runs the
        // component's startup, which already compares the offset with the default.
        root.SetActive(false);
        hint = &root.CreateChild("ConnectionStep");
        hint->SetActive(hintShown);
        area = &root.CreateChild("Scroll").AddComponent<engine::ui::RectTransform>();
        area->Stretch({5, startOffset}, {0, 0});
        resizer = &root.AddComponent<DongleConnectMenuResizer>();
        resizer->connectionStep = hint;
        resizer->scrollTransform = area;
        resizer->defaultOffset = 10;
        resizer->helpMenuActiveOffset = 120;
        root.SetActive(true);
    }
    float offset() const { return area->offsetMin().y; }
    engine::Scene scene;
    engine::GameObject& root = scene.CreateObject("Main");
    engine::GameObject* hint;
    engine::ui::RectTransform* area;
    DongleConnectMenuResizer* resizer;
};

TEST(DongleConnectMenuResizer, TheListMakesRoomWhileTheHintShowsAndTakesItBackAfter) {
    Resizer r(10, false);
    EXPECT_FALSE(r.resizer->isSmaller);
    r.hint->SetActive(true);
    r.scene.Step(kFrame);
    EXPECT_EQ(r.offset(), 120);
    EXPECT_EQ(r.area->offsetMin().x, 5);  // the horizontal offset is kept
    // Only a change of visibility writes: a value set meanwhile stays.
    r.area->SetOffsetMin({5, 77});
    r.scene.Step(kFrame);
    EXPECT_EQ(r.offset(), 77);
    r.hint->SetActive(false);
    r.scene.Step(kFrame);
    EXPECT_EQ(r.offset(), 10);
}

TEST(DongleConnectMenuResizer, AnAreaAlreadyMadeSmallWithTheHintShownIsLeftAlone) {
    Resizer r(90, true);  // more than 0.1 above the default: already small
    EXPECT_TRUE(r.resizer->isSmaller);
    r.scene.Step(kFrame);
    // Neither 120 nor 10 is written: the flag was already true, so the visible hint is no change.
    EXPECT_EQ(r.offset(), 90);
    // A hint inside a hidden parent counts as hidden.
    r.root.SetActive(false);
    r.root.SetActive(true);
    r.hint->SetActive(false);
    r.scene.Step(kFrame);
    // The hint is now hidden while the flag is true, so the default of 10 replaces the 90.
    EXPECT_EQ(r.offset(), 10);
}

}  // namespace
