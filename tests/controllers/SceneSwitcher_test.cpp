/*
 * Checks how the one switcher shows a screen by its index, 0 for the main and 1 for the face, and
 * hides the other. It uses the holders in its scenes array when both are there and otherwise
 * searches the scene for active ones, so several tests depend on what is visible at the first
 * switch. The last tests cover the single instance: made on demand, kept unique and tied to its
 * scene.
 */
#include "controllers/SceneSwitcher.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Scene.h"
#include "support/LogCapture.h"

namespace {

using engine::GameObject;
using Orbenix::Controllers::SceneSwitcher;

class SceneSwitcherTest : public ::testing::Test {
protected:
    // Which holders are shown: "MainScene", "FaceScene", both or none.
    std::string Shown() const {
        // Names are joined in the fixed order main, face, so both shown reads "MainScene
        // FaceScene" and none gives an empty string.
        std::string out;
        for (GameObject* h : {&main, &face}) {
            if (h->activeSelf()) out += (out.empty() ? "" : " ") + h->name();
        }
        return out;
    }
    // Looks at root objects only; each comparison adds 0 or 1 to the count.
    std::size_t ObjectsNamed(std::string_view name) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < scene.rootCount(); ++i) n += scene.root(i).name() == name;
        return n;
    }

    engine::Scene scene;
    GameObject& main = scene.CreateObject("MainScene", "SceneHolder");
    GameObject& face = scene.CreateObject("FaceScene", "SceneHolder");
};

TEST_F(SceneSwitcherTest, ShowsTheRequestedScreenAndHidesTheOther) {
    auto& switcher = SceneSwitcher::Instance();
    // The repeated 1 checks that asking for the visible screen again leaves it shown.
    const std::pair<int, const char*> steps[] = {{0, "MainScene"}, {1, "FaceScene"}, {1, "FaceScene"}, {0, "MainScene"}};
    for (const auto& [id, shown] : steps) {
        switcher.SwitchScene(id);
        EXPECT_EQ(Shown(), shown) << "after SwitchScene(" << id << ")";
    }
}

TEST_F(SceneSwitcherTest, UnknownScreenIsLoggedAndTheVisibleOneStays) {
    auto& switcher = SceneSwitcher::Instance();
    switcher.SwitchScene(1);
    // 2 is the first index past the end, and -1 covers the negative side.
    for (int id : {2, 5, -1}) {
        // A new capture for each id starts empty, so exactly one message per call is required.
        testsupport::LogCapture log;
        switcher.SwitchScene(id);
        EXPECT_EQ(log.texts(), std::vector<std::string>{"The requested scene was not found. Make sure it is available."}) << id;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << id;
        EXPECT_EQ(Shown(), "FaceScene") << id;
    }
}

TEST_F(SceneSwitcherTest, HoldersFoundAtTheFirstSwitchAreKeptWhileHidden) {
    auto& switcher = SceneSwitcher::Instance();
    switcher.SwitchScene(0);  // both shown: both found
    ASSERT_EQ(switcher.scenes, (std::vector<GameObject*>{&main, &face}));
    // A later holder with the same name and tag is not looked for again.
    scene.CreateObject("FaceScene", "SceneHolder");
    // The original face holder is hidden by now, so a new search among active holders would pick
    // the later one; the array check below shows that it did not.
    switcher.SwitchScene(1);
    EXPECT_EQ(Shown(), "FaceScene");
    EXPECT_EQ(switcher.scenes, (std::vector<GameObject*>{&main, &face}));
}

TEST_F(SceneSwitcherTest, HoldersGivenByTheLayoutAreUsedWithoutASearch) {
    auto& otherMain = scene.CreateObject("Menu");
    auto& otherFace = scene.CreateObject("Face");
    auto& switcher = SceneSwitcher::Instance();
    // Two entries make the array complete, so no search takes place.
    switcher.scenes = {&otherMain, &otherFace};
    switcher.SwitchScene(1);
    EXPECT_FALSE(otherMain.activeSelf());
    EXPECT_TRUE(otherFace.activeSelf());
    EXPECT_EQ(Shown(), "MainScene FaceScene") << "the tagged holders were not touched";
}

TEST_F(SceneSwitcherTest, ShortArrayIsReplacedBySearchingTheActiveHolders) {
    auto& switcher = SceneSwitcher::Instance();
    // One entry is too few, so the array is rebuilt. The hidden face leaves null at index 1, and
    // switching to it must not hide the main screen.
    switcher.scenes = {&main};
    face.SetActive(false);  // a hidden holder is not found
    switcher.SwitchScene(1);
    EXPECT_EQ(switcher.scenes, (std::vector<GameObject*>{&main, nullptr}));
    EXPECT_EQ(Shown(), "MainScene") << "a missing holder leaves the visible screen alone";
}

TEST_F(SceneSwitcherTest, InstanceMakesExactlyOneSwitcherObject) {
    EXPECT_EQ(ObjectsNamed("SceneSwitcher"), 0u);
    SceneSwitcher& a = SceneSwitcher::Instance();
    SceneSwitcher& b = SceneSwitcher::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(ObjectsNamed("SceneSwitcher"), 1u);
    EXPECT_EQ(&a.gameObject(), scene.Find("SceneSwitcher"));
}

// A switcher added by hand serves as the instance, so Instance() creates no object of its own. The
// later one takes its whole object with it, which is checked after a frame has been stepped.
TEST_F(SceneSwitcherTest, ASecondSwitcherRemovesItsOwnObject) {
    auto& first = scene.CreateObject("Switchers").AddComponent<SceneSwitcher>();
    auto& secondObject = scene.CreateObject("LaterSwitcher");
    secondObject.AddComponent<SceneSwitcher>();
    EXPECT_EQ(&SceneSwitcher::Instance(), &first);
    scene.Step(0.1f);
    EXPECT_EQ(scene.Find("LaterSwitcher"), nullptr);
    EXPECT_EQ(&SceneSwitcher::Instance(), &first);
    EXPECT_EQ(ObjectsNamed("SceneSwitcher"), 0u);
}

// Compares the scene and not the two switcher addresses, because the new object may be allocated
// where the destroyed one was.
TEST(SceneSwitcherLifetime, IsForgottenWithItsScene) {
    SceneSwitcher* old = nullptr;
    {
        engine::Scene scene;
        old = &SceneSwitcher::Instance();
    }
    engine::Scene scene;
    SceneSwitcher& fresh = SceneSwitcher::Instance();
    EXPECT_EQ(&fresh.gameObject().scene(), &scene);
    (void)old;
}

}  // namespace
