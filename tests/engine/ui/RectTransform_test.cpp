/*
 * Checks how anchors, pivot, position and size delta turn into a pixel rectangle, how the offset
 * setters move one corner, and how a canvas scales layout units. Objects are built in a Scene,
 * their fields are set directly, and rect(kScreen) gives the result for that screen size. y grows
 * upwards, so the top of a parent is its larger y.
 */
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "engine/Scene.h"
#include "engine/ui/Canvas.h"

namespace {

using engine::Vec2;
using engine::ui::Canvas;
using engine::ui::Rect;
using engine::ui::RectTransform;

constexpr Vec2 kScreen{1000, 2000};
}  // namespace

namespace engine::ui {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in Rect's namespace;
// otherwise a failed comparison would not use this format.
void PrintTo(const Rect& r, std::ostream* os) { *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")"; }
}  // namespace engine::ui

namespace {

struct Placement {
    const char* what;
    Vec2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    Rect expected;  // pixels, inside a parent at (100, 200) sized 400 x 600
};

TEST(RectTransform, PlacesItselfInTheParentRectangle) {
    // The size is the anchor span times the parent size plus sizeDelta; the pivot lands on its
    // anchor point plus anchoredPosition. For the top band, the height is 0 + 60, the pivot's y is
    // 200 + 600 - 30 = 770, and the lower edge is 770 - 0.5 * 60 = 740.
    const Placement cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {0.5f, 0.5f}, {250, 475, 100, 50}},
        {"lower-left pivot at the lower-left anchor", {0, 0}, {0, 0}, {10, 20}, {100, 50}, {0, 0}, {110, 220, 100, 50}},
        {"upper-right pivot at the upper-right anchor", {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1, 1}, {390, 730, 100, 50}},
        {"stretched with insets", {0, 0}, {1, 1}, {0, 0}, {-20, -40}, {0.5f, 0.5f}, {110, 220, 380, 560}},
        {"stretched across the top band", {0, 1}, {1, 1}, {0, -30}, {0, 60}, {0.5f, 0.5f}, {100, 740, 400, 60}},
    };
    for (const auto& c : cases) {
        engine::Scene scene;
        auto& parentObject = scene.CreateObject("parent");
        auto& parent = parentObject.AddComponent<RectTransform>();
        parent.anchorMin = parent.anchorMax = {0, 0};
        parent.pivot = {0, 0};
        parent.anchoredPosition = {100, 200};
        parent.sizeDelta = {400, 600};
        auto& t = parentObject.CreateChild("child").AddComponent<RectTransform>();
        t.anchorMin = c.anchorMin;
        t.anchorMax = c.anchorMax;
        t.anchoredPosition = c.anchoredPosition;
        t.sizeDelta = c.sizeDelta;
        t.pivot = c.pivot;
        EXPECT_EQ(t.rect(kScreen), c.expected) << c.what;
    }
}

TEST(RectTransform, SettingOneCornerKeepsTheOther) {
    engine::Scene scene;
    auto& t = scene.CreateObject("a").AddComponent<RectTransform>();
    t.anchorMin = {0, 0};
    t.anchorMax = {1, 0};
    t.pivot = {0.3f, 0.8f};
    t.anchoredPosition = {5, 100};
    t.sizeDelta = {-40, 80};
    // The width is 1000 - 40 = 960 and the pivot's x is 300 + 5, so x runs from 17 to 977; y runs
    // from 36 to 116. With the pivot off centre, changing the size alone would move both edges, so
    // the setters have to adjust the position as well.
    const Rect before = t.rect(kScreen);
    t.SetOffsetMin({t.offsetMin().x, 60});
    const Rect after = t.rect(kScreen);
    EXPECT_FLOAT_EQ(after.y, 60);
    EXPECT_FLOAT_EQ(after.yMax(), before.yMax());
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.xMax(), before.xMax());
    t.SetOffsetMax({-7, t.offsetMax().y});
    EXPECT_FLOAT_EQ(t.rect(kScreen).xMax(), kScreen.x - 7);
    EXPECT_NEAR(t.rect(kScreen).x, before.x, 1e-3f);
}

TEST(RectTransform, CanvasScalesLayoutUnitsToTheScreen) {
    engine::Scene scene;
    auto& root = scene.CreateObject("canvas");
    auto& canvas = root.AddComponent<Canvas>();
    canvas.referenceResolution = {500, 1000};  // half the screen: a unit is two pixels
    root.AddComponent<RectTransform>();
    auto& t = root.CreateChild("button").AddComponent<RectTransform>();
    t.anchorMin = t.anchorMax = {0.5f, 0};
    t.pivot = {0.5f, 0};
    t.anchoredPosition = {0, 50};
    t.sizeDelta = {200, 40};
    // In layout units the parent is 500 wide, so x is 250 - 0.5 * 200 = 150; the scale of 2 then
    // gives 300 pixels.
    EXPECT_EQ(t.rect(kScreen), (Rect{300, 100, 400, 80}));
    EXPECT_EQ(t.layoutRect(kScreen), (Rect{150, 50, 200, 40}));
    EXPECT_EQ(root.GetComponent<RectTransform>()->rect(kScreen), (Rect{0, 0, 1000, 2000})) << "a canvas covers the screen";

    canvas.matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(canvas.scaleFactor({1000, 1000}), 1.0f) << "matched to the height";
    canvas.matchWidthOrHeight = 0.5f;
    // The square root of 2 * 4 is about 2.828, where an arithmetic mean would give 3.
    EXPECT_NEAR(canvas.scaleFactor({1000, 4000}), 2.8284271f, 1e-5f) << "geometric blend of 2 and 4";
}

}  // namespace
