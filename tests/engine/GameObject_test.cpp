/*
 * Checks that a child can be moved to a given place among its siblings, and that scene roots can
 * be reordered too. The moves build on one another, and Order reads the result back as a string of
 * names.
 */
#include "engine/GameObject.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Scene.h"

namespace {

std::string Order(const engine::GameObject& parent) {
    std::string out;
    for (std::size_t i = 0; i < parent.childCount(); ++i) out += parent.child(i).name();
    return out;
}

TEST(SiblingIndex, MovesAChildAmongItsSiblingsBothWaysAndPastTheEndMeansLast) {
    engine::Scene scene;
    auto& p = scene.CreateObject("P");
    for (const char* n : {"a", "b", "c", "d"}) p.CreateChild(n);
    p.child(3).SetSiblingIndex(1);
    EXPECT_EQ(Order(p), "adbc");
    // The index counts after the child is taken out: "a" leaves "dbc" and goes in at 2, giving
    // "dbac".
    p.child(0).SetSiblingIndex(2);
    EXPECT_EQ(Order(p), "dbac");
    p.child(0).SetSiblingIndex(99);
    EXPECT_EQ(Order(p), "bacd");
    EXPECT_EQ(p.child(3).GetSiblingIndex(), 3u);
    auto& second = scene.CreateObject("Q");
    second.SetSiblingIndex(0);
    EXPECT_EQ(&scene.root(0), &second);
}

}  // namespace
