/*
 * Tests two layout helpers: placing a widget in its parent by anchors, insets and size, and a set
 * of dots that light up in turn while loading. Placement is checked by rectangle arithmetic alone,
 * without stepping the scene. The indicator is checked by playing its states and reading the alpha
 * of each dot.
 */
#include "gui/LayoutKit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiAnimator.h"

namespace {

using engine::GameObject;
using engine::ui::Rect;
using Orbenix::GUI::Place;
namespace Kit = Orbenix::GUI::LayoutKit;

TEST(LayoutKit, PlacesFillCornersAndBandsInTheParent) {
    engine::Scene scene;
    auto& parent = scene.CreateObject("Parent");
    auto& p = Kit::PlaceWidget(parent, Place::Corner({0, 0}, {100, 50}, {400, 300}));
    struct Case {
        const char* what;
        Place place;
        Rect expected;  // inside the parent at (100, 50), 400 x 300
    };
    // Filled: x is 100 + 10 and the width 400 - 10 - 30 = 360. The upper-right corner is measured
    // from the parent's far edges, so x is 500 - 10 - 50 = 440. For the top band y is 350 - 5 - 30
    // = 315, and the last argument comes off both sides, leaving 380.
    const Case cases[] = {
        {"filled with insets", Place::Fill({0, 0}, {1, 1}, {10, 20}, {30, 40}), {110, 70, 360, 240}},
        {"right half", Place::Fill({0.5f, 0}, {1, 1}), {300, 50, 200, 300}},
        {"upper-right corner", Place::Corner({1, 1}, {-10, -10}, {50, 20}), {440, 320, 50, 20}},
        {"top band", Place::Band(true, 5, 30, 10), {110, 315, 380, 30}},
        {"bottom band", Place::Band(false, 5, 30), {100, 55, 400, 30}},
    };
    for (const auto& c : cases) {
        auto& t = Kit::PlaceWidget(parent.CreateChild(c.what), c.place);
        EXPECT_EQ(t.PlaceIn(p.PlaceIn({0, 0, 1000, 1000})), c.expected) << c.what;
    }
}

TEST(LayoutKit, LoadingIndicatorChasesItsDotsWhileInitializingAndClearsWhenDone) {
    engine::Scene scene;
    auto& parent = scene.CreateObject("Panel");
    auto& spinner = Kit::LoadingIndicator(parent, "Loading", Place::Corner({0.5f, 0.5f}, {}, {60, 60}));
    GameObject& root = spinner.gameObject();
    auto alphas = [&] {
        std::vector<float> a;
        for (std::size_t i = 0; i < root.childCount(); ++i) a.push_back(root.child(i).GetComponent<engine::ui::Image>()->color.a);
        return a;
    };
    scene.Step(0.1f);
    EXPECT_EQ(spinner.currentState(), "DoneLoading");
    for (float a : alphas()) EXPECT_EQ(a, 0);

    spinner.Play("Initialize");
    std::vector<int> brightest;
    // Eight steps cover 0.8 s, just short of the cycle, so the brightest index cannot wrap back to
    // 0 and break the sorted check below.
    for (int frame = 0; frame < 8; ++frame) {  // one 0.9 s cycle
        scene.Step(0.1f);
        const auto a = alphas();
        brightest.push_back(static_cast<int>(std::max_element(a.begin(), a.end()) - a.begin()));
    }
    EXPECT_TRUE(std::is_sorted(brightest.begin(), brightest.end())) << "the lit dot goes round";
    EXPECT_EQ(brightest.back(), 7);

    spinner.Play("DoneLoading");
    scene.Step(0.3f);
    for (float a : alphas()) EXPECT_EQ(a, 0);
}

}  // namespace
