/*
 * Exercises a Scene through its public calls: component hooks, deferred destruction, searches,
 * cloning, transforms, message pumps and time. The lifecycle tests attach Recorder components that
 * write to one journal, so a single comparison covers both which hooks ran and their order across
 * objects. AddComponent and SetActive report hooks while the call runs, whereas Start and the
 * per-frame hooks need Scene::Step. Tests clear the journal between phases to look at one phase
 * alone.
 */
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Time.h"
#include "support/LogCapture.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Scene;

// Records every hook it receives into a shared journal as "<label>.<Hook>".
class Recorder : public Component {
public:
    // The journal is held by pointer, so recorders share it, and a copy made by Instantiate writes
    // to the same one.
    Recorder(std::vector<std::string>& journal, std::string label) : journal_(&journal), label_(std::move(label)) {}
    std::string label() const { return label_; }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnGUI() override { Note("OnGUI"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause(true)" : "Pause(false)"); }

private:
    void Note(const char* hook) { journal_->push_back(label_ + "." + hook); }
    std::vector<std::string>* journal_;
    std::string label_;
};

// Keeps the entries that end in suffix, in their order. Passing the dot, as in ".OnDestroy", makes
// the whole hook name match: "a.OnDestroy" has 11 characters and the suffix 10, so the comparison
// starts at index 1.
std::vector<std::string> Only(const std::vector<std::string>& journal, const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& e : journal) {
        // The size test comes first because the subtraction is unsigned and would wrap for an
        // entry shorter than the suffix.
        if (e.size() >= suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(e);
    }
    return out;
}

using Journal = std::vector<std::string>;

TEST(SceneLifecycle, FrameRunsHooksInOrder) {
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    scene.CreateObject("a").AddComponent<Recorder>(j, "a");
    // Awake and OnEnable run inside AddComponent because the object is already active. Start waits
    // for the first step and does not come back in the second.
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
    j.clear();
    scene.Step(0.1f);
    EXPECT_EQ(j, (Journal{"a.Start", "a.Update", "a.LateUpdate", "a.OnGUI"}));
    j.clear();
    scene.Step(0.1f);
    EXPECT_EQ(j, (Journal{"a.Update", "a.LateUpdate", "a.OnGUI"}));
}

TEST(SceneLifecycle, HidingAndShowingCascadesInHierarchyOrderAwakeAndStartOnce) {
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    GameObject& child = root.CreateChild("child");
    GameObject& grandChild = child.CreateChild("grand");
    GameObject& sibling = root.CreateChild("sibling");
    root.AddComponent<Recorder>(j, "root");
    child.AddComponent<Recorder>(j, "child");
    grandChild.AddComponent<Recorder>(j, "grand");
    sibling.AddComponent<Recorder>(j, "sibling");
    scene.Step(0.1f);

    for (int round = 0; round < 2; ++round) {
        j.clear();
        root.SetActive(false);
        // The walk is depth first: "grand" lies below "child" and so comes before "sibling", and a
        // parent is notified ahead of its children.
        EXPECT_EQ(j, (Journal{"root.OnDisable", "child.OnDisable", "grand.OnDisable", "sibling.OnDisable"}));
        // Hiding the root leaves the descendants' own flags set, which is what lets
        // root.SetActive(true) bring them all back.
        EXPECT_FALSE(grandChild.activeInHierarchy());
        EXPECT_TRUE(grandChild.activeSelf());
        j.clear();
        scene.Step(0.1f);
        EXPECT_TRUE(j.empty()) << "hidden components get no frame hooks";
        root.SetActive(true);
        EXPECT_EQ(j, (Journal{"root.OnEnable", "child.OnEnable", "grand.OnEnable", "sibling.OnEnable"}));
        scene.Step(0.1f);
    }
    // Hiding a middle object leaves its parent and the parent's other children alone.
    j.clear();
    child.SetActive(false);
    EXPECT_EQ(j, (Journal{"child.OnDisable", "grand.OnDisable"}));
}

TEST(SceneLifecycle, ComponentOnInactiveObjectWakesOnFirstActivation) {
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    GameObject& parent = scene.CreateObject("parent");
    parent.SetActive(false);
    GameObject& o = parent.CreateChild("o");
    auto& r = o.AddComponent<Recorder>(j, "o");
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(r.awoken());
    parent.SetActive(true);
    EXPECT_EQ(j, (Journal{"o.Awake", "o.OnEnable"}));
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(Only(j, ".Awake").size(), 1u);
}

TEST(SceneLifecycle, ComponentEnabledFlagAlone) {
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    auto& r = o.AddComponent<Recorder>(j, "o");
    scene.Step(0.1f);
    j.clear();
    r.SetEnabled(false);
    EXPECT_EQ(j, (Journal{"o.OnDisable"}));
    // The journal is not cleared from here on, so a size of 1 rules out new hooks from the step
    // and the toggles until the component is enabled again.
    scene.Step(0.1f);
    EXPECT_EQ(j.size(), 1u) << "a disabled component gets no Update";
    r.SetEnabled(false);
    EXPECT_EQ(j.size(), 1u) << "disabling twice notifies once";
    // Disabled while the object is hidden: showing it does not enable the component.
    o.SetActive(false);
    o.SetActive(true);
    EXPECT_EQ(j.size(), 1u);
    r.SetEnabled(true);
    EXPECT_EQ(j.back(), "o.OnEnable");
}

// Awake depends on the object being active, while OnEnable and Start also need the component's own
// flag. Start is held back until the first step after SetEnabled(true), not lost.
TEST(SceneLifecycle, DisabledComponentWakesButNeitherEnablesNorStarts) {
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    GameObject& parent = scene.CreateObject("p");
    parent.SetActive(false);
    auto& r = parent.AddComponent<Recorder>(j, "p");
    r.SetEnabled(false);
    parent.SetActive(true);
    scene.Step(0.1f);
    EXPECT_EQ(j, (Journal{"p.Awake"}));
    r.SetEnabled(true);
    scene.Step(0.1f);
    EXPECT_EQ(j, (Journal{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate", "p.OnGUI"}));
}

TEST(SceneLifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        Journal* j;
        bool spawned = false;
        explicit Spawner(Journal& journal) : j(&journal) {}
        void Update() override {
            // Without this guard the second step would spawn another "late", whose Awake and
            // OnEnable would break the expected list.
            if (spawned) return;
            spawned = true;
            gameObject().scene().CreateObject("late").AddComponent<Recorder>(*j, "late");
        }
    };
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    scene.CreateObject("s").AddComponent<Spawner>(j);
    scene.Step(0.1f);
    // The new component wakes during Update but sits out the rest of this frame, LateUpdate and
    // OnGUI included.
    EXPECT_EQ(j, (Journal{"late.Awake", "late.OnEnable"}));
    j.clear();
    scene.Step(0.1f);
    EXPECT_EQ(j, (Journal{"late.Start", "late.Update", "late.LateUpdate", "late.OnGUI"}));
}

TEST(SceneDestroy, TakesEffectAtTheEndOfTheFrame) {
    struct Destroyer : Component {
        GameObject* victim = nullptr;
        bool sawVictimAfterDestroy = false;
        void Update() override {
            if (!victim) return;
            gameObject().scene().Destroy(*victim);
            sawVictimAfterDestroy = gameObject().scene().Find("victim") != nullptr;
            // Cleared so that the following frames neither destroy again nor use a pointer to an
            // object the scene has let go.
            victim = nullptr;
        }
    };
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    GameObject& victim = scene.CreateObject("victim");
    victim.AddComponent<Recorder>(j, "victim");
    victim.CreateChild("kid").AddComponent<Recorder>(j, "kid");
    auto& d = scene.CreateObject("destroyer").AddComponent<Destroyer>();
    scene.Step(0.1f);
    j.clear();
    d.victim = &victim;
    scene.Step(0.1f);
    // The victim comes before the destroyer in the scene, so its Update has already run when
    // Destroy is called; its LateUpdate and OnGUI entries are the ones that show the delay. Frame
    // hooks go hook by hook over the objects, while teardown finishes both hooks of one component
    // before it moves to the next.
    EXPECT_TRUE(d.sawVictimAfterDestroy);
    // The victim still lives through the rest of this frame, then goes with its subtree.
    EXPECT_EQ(j, (Journal{"victim.Update", "kid.Update", "victim.LateUpdate", "kid.LateUpdate", "victim.OnGUI",
                          "kid.OnGUI", "victim.OnDisable", "victim.OnDestroy", "kid.OnDisable", "kid.OnDestroy"}));
    EXPECT_EQ(scene.Find("victim"), nullptr);
    EXPECT_EQ(scene.Find("kid"), nullptr);
    EXPECT_EQ(scene.rootCount(), 1u);
    j.clear();
    scene.Step(0.1f);
    EXPECT_TRUE(j.empty());
}

TEST(SceneDestroy, SingleComponentAndNeverAwokenComponent) {
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    auto& a = o.AddComponent<Recorder>(j, "a");
    o.AddComponent<Recorder>(j, "b");
    GameObject& hidden = scene.CreateObject("hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Recorder>(j, "sleeper");
    j.clear();
    scene.Destroy(a);
    scene.Destroy(hidden);
    scene.Step(0.1f);
    EXPECT_EQ(Only(j, ".OnDestroy"), (Journal{"a.OnDestroy"})) << "a never-woken component gets no OnDestroy";
    ASSERT_EQ(o.componentCount(), 1u);
    EXPECT_EQ(o.GetComponent<Recorder>()->label(), "b");
}

TEST(SceneFind, ByNameTagAndType) {
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    GameObject& a = scene.CreateObject("a", "eye");
    GameObject& b = a.CreateChild("b", "eye");
    GameObject& c = scene.CreateObject("c", "eye");
    b.AddComponent<Recorder>(j, "b");
    c.AddComponent<Recorder>(j, "c");
    EXPECT_EQ(scene.Find("b"), &b);
    EXPECT_EQ(scene.FindGameObjectsWithTag("eye"), (std::vector<GameObject*>{&a, &b, &c}));
    EXPECT_EQ(scene.FindObjectOfType<Recorder>()->label(), "b");
    a.SetActive(false);
    EXPECT_EQ(scene.Find("b"), nullptr) << "inactive objects are not found";
    EXPECT_EQ(scene.FindGameObjectsWithTag("eye"), (std::vector<GameObject*>{&c}));
    EXPECT_EQ(scene.FindObjectOfType<Recorder>()->label(), "c");
    EXPECT_EQ(scene.FindObjectOfType<Recorder>(true)->label(), "b");
    EXPECT_EQ(a.FindChild("b"), &b) << "a direct look-up finds inactive children";
}

TEST(SceneClone, CopiesTreeAndComponentsAndRemapsInnerReferences) {
    struct Linker : Component {
        GameObject* target = nullptr;  // set by the layout
        int value = 0;
        // A plain copy of target would still point into the template. MapAs gives the copied
        // counterpart for an object inside the cloned tree and hands the pointer back unchanged
        // for one outside it.
        void OnCloned(const engine::CloneMap& map) override { target = map.MapAs(target); }
    };
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    GameObject& outside = scene.CreateObject("outside");
    GameObject& tmpl = scene.CreateObject("template");
    // The template is made inactive before its components are added, so neither they nor those of
    // a copy wake until the copy is activated.
    tmpl.SetActive(false);
    GameObject& label = tmpl.CreateChild("label");
    auto& link = tmpl.AddComponent<Linker>();
    link.target = &label;
    link.value = 7;
    auto& outsideLink = label.AddComponent<Linker>();
    outsideLink.target = &outside;
    label.AddComponent<Recorder>(j, "label");

    GameObject& list = scene.CreateObject("list");
    GameObject& copy = scene.Instantiate(tmpl, &list);
    EXPECT_TRUE(j.empty()) << "the copy keeps the template's inactive flag";
    copy.SetActive(true);
    // The single Awake comes from the copy's recorder; the template's recorder shares the journal
    // and the label but stays asleep.
    EXPECT_EQ(j, (Journal{"label.Awake", "label.OnEnable"}));
    auto* copied = copy.GetComponent<Linker>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &link);
    EXPECT_EQ(copied->value, 7);
    EXPECT_EQ(copied->target, copy.FindChild("label")) << "references inside the tree point into the copy";
    EXPECT_EQ(copy.FindChild("label")->GetComponent<Linker>()->target, &outside) << "outside references stay";
    EXPECT_EQ(copy.parent(), &list);
    EXPECT_FALSE(link.awoken());
}

TEST(SceneHooks, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    testsupport::LogCapture log;
    scene.CreateObject("t").AddComponent<Thrower>();
    // Added after the thrower so that it updates later in the frame; its Update entry shows that
    // the exception did not cut the loop short.
    scene.CreateObject("r").AddComponent<Recorder>(j, "r");
    scene.Step(0.1f);
    EXPECT_EQ(Only(j, ".Update").size(), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1u);
    EXPECT_TRUE(log.Contains("boom"));
}

TEST(SceneHooks, AppNoticesReachActiveComponentsOnly) {
    Journal j;  // outlives the scene, whose teardown still reports hooks
    Scene scene;
    scene.CreateObject("on").AddComponent<Recorder>(j, "on");
    GameObject& off = scene.CreateObject("off");
    off.AddComponent<Recorder>(j, "off");
    off.SetActive(false);
    j.clear();
    scene.SendApplicationPause(true);
    EXPECT_EQ(j, (Journal{"on.Pause(true)"}));
}

TEST(SceneTransform, WorldFollowsParentsAndLookAtAimsForward) {
    Scene scene;
    GameObject& parent = scene.CreateObject("parent");
    parent.SetLocalPosition({1, 2, 3});
    parent.SetLocalRotation(engine::AngleAxis(90, engine::Vec3::up()));
    GameObject& child = parent.CreateChild("child");
    child.SetLocalPosition({0, 0, 1});
    // The quarter turn about up carries the child's local (0, 0, 1) to (1, 0, 0), and adding the
    // parent's (1, 2, 3) gives (2, 2, 3).
    const engine::Vec3 p = child.position();
    EXPECT_NEAR(p.x, 2, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_NEAR(p.z, 3, 1e-5);

    // SetPosition takes world coordinates, so the parent's offset and rotation must not show in
    // the position read back.
    child.SetPosition({5, 5, 5});
    EXPECT_NEAR(child.position().x, 5, 1e-5);
    EXPECT_NEAR(child.position().z, 5, 1e-5);

    GameObject& target = scene.CreateObject("target");
    target.SetLocalPosition({5, 5, 10});
    child.LookAt(target);
    // Target minus child is (0, 0, 5), hence a forward of (0, 0, 1). The parent still adds its 90
    // degree turn, so LookAt has to aim in world space: the same rotation applied as a local one
    // would give (1, 0, 0).
    const engine::Vec3 f = child.forward();
    EXPECT_NEAR(f.x, 0, 1e-5);
    EXPECT_NEAR(f.y, 0, 1e-5);
    EXPECT_NEAR(f.z, 1, 1e-5);
}

}  // namespace

namespace {

TEST(SceneFrame, PlatformMessagesArriveBeforeUpdateOneAtATime) {
    struct Pump : engine::MessagePump {
        std::vector<std::string>* journal;
        int queued = 2;
        // The counter goes down as it is used, so the first entry is "message2". The loop empties
        // the queue in one call, which puts both messages ahead of the frame's Update.
        void DeliverMessages() override {
            while (queued > 0) journal->push_back("message" + std::to_string(queued--));
        }
    };
    struct Updater : engine::Component {
        std::vector<std::string>* journal;
        void Update() override { journal->push_back("Update"); }
    };
    std::vector<std::string> j;
    engine::Scene scene;
    Pump pump;
    pump.journal = &j;
    scene.AddMessagePump(pump);
    scene.CreateObject("u").AddComponent<Updater>().journal = &j;
    scene.Step(0.1f);
    EXPECT_EQ(j, (std::vector<std::string>{"message2", "message1", "Update"}));
    // Locals are destroyed in reverse order, so the pump goes before the scene. It is taken off
    // the scene while both still exist.
    scene.RemoveMessagePump(pump);
}

TEST(SceneFrame, TimeAdvancesByTheSteppedDelta) {
    engine::Scene scene;
    // Time is read through static functions and other tests step frames too, so a count of 0 here
    // means that a new scene starts the clock over.
    EXPECT_EQ(engine::Time::frameCount(), 0);
    scene.Step(0.25f);
    scene.Step(0.5f);
    EXPECT_EQ(engine::Time::frameCount(), 2);
    EXPECT_FLOAT_EQ(engine::Time::time(), 0.75f);
    EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(engine::Time::realtimeSinceStartup(), 0.75f) << "stepped time stands in for the wall clock";
    // Once a source is set, real time comes from it and not from the stepped total, which would be
    // 1.0 after the next step.
    scene.SetRealtimeSource([] { return 42.0; });
    scene.Step(0.25f);
    EXPECT_FLOAT_EQ(engine::Time::realtimeSinceStartup(), 42.0f);
}

}  // namespace
