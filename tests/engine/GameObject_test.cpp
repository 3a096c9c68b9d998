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

struct Part : engine::Component {};
struct Lid : Part {};
struct Iris : Part {};
struct Label : engine::Component {};

TEST(GetComponent, FindsTheFirstOfTheTypeOrDerivedFromItWhateverWasAskedBefore) {
    engine::Scene scene;
    auto& a = scene.CreateObject("a");
    const auto& label = a.AddComponent<Label>();
    auto& lid = a.AddComponent<Lid>();
    const auto& iris = a.AddComponent<Iris>();
    auto& b = scene.CreateObject("b");
    const auto& lone = b.AddComponent<Iris>();
    auto& c = scene.CreateObject("c");
    c.AddComponent<Label>();

    // In this order an answer kept for the asked type alone, or for the object's first
    // component alone, would be wrong somewhere.
    using Ask = const engine::Component* (*)(const engine::GameObject&);
    struct Case {
        const engine::GameObject* object;
        Ask ask;
        const engine::Component* expected;
    };
    const Ask part = [](const engine::GameObject& o) -> const engine::Component* { return o.GetComponent<Part>(); };
    const Ask asLid = [](const engine::GameObject& o) -> const engine::Component* { return o.GetComponent<Lid>(); };
    const Ask asIris = [](const engine::GameObject& o) -> const engine::Component* { return o.GetComponent<Iris>(); };
    const Ask asLabel = [](const engine::GameObject& o) -> const engine::Component* { return o.GetComponent<Label>(); };
    const Case cases[] = {
        {&a, part, &lid},     {&b, part, &lone},   {&c, part, nullptr}, {&b, asLid, nullptr}, {&a, asLid, &lid},
        {&a, asIris, &iris},  {&b, asIris, &lone}, {&a, asLabel, &label}, {&b, asLabel, nullptr},
    };
    for (int round = 0; round < 2; ++round) {  // the second round reads what the first worked out
        for (const Case& k : cases) {
            SCOPED_TRACE(k.object->name());
            EXPECT_EQ(k.ask(*k.object), k.expected);
        }
    }

    const engine::GameObject& copy = scene.Instantiate(a);
    EXPECT_EQ(copy.GetComponent<Part>(), &copy.component(1)) << "a copy's components are of the same types";
    scene.Destroy(lid);
    scene.Step(0.1f);
    EXPECT_EQ(a.GetComponent<Part>(), &iris) << "a destroyed one is passed over";
}

}  // namespace
