/*
 * Drives coroutines through a Scene and checks when they resume, what ends them and how they are
 * stopped. Runner supplies the coroutine bodies and a log; a test starts them with StartRoutine,
 * advances frames with Scene::Step and looks at the log or at the handles. Starting runs a body up
 * to its first wait, so entries can appear before a frame is stepped, and several tests clear the
 * log after starting for that reason.
 */
#include "engine/Routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/Time.h"
#include "support/LogCapture.h"

namespace {

using engine::Component;
using engine::NextFrame;
using engine::Routine;
using engine::RoutineHandle;
using engine::Scene;
using engine::WaitForSeconds;

struct Runner : Component {
    std::vector<std::string> log;

    Routine Waits(float seconds) {
        log.push_back("begin@" + std::to_string(engine::Time::frameCount()));
        co_await WaitForSeconds{seconds};
        log.push_back("resumed@" + std::to_string(engine::Time::frameCount()));
    }
    // The name is taken by value so that the coroutine frame owns it. Callers pass a literal, and
    // a reference to that temporary string would dangle after the first wait.
    Routine Ticks(std::string name) {
        for (;;) {
            log.push_back(name);
            co_await NextFrame{};
        }
    }
    Routine Throws() {
        // Waiting first moves the throw out of StartRoutine and into a later Scene::Step.
        co_await NextFrame{};
        throw std::runtime_error("routine failed");
    }
};

TEST(Routine, WaitForSecondsResumesInTheFirstFrameWhoseTimeHasPassed) {
    Scene scene;
    auto& r = scene.CreateObject("o").AddComponent<Runner>();
    r.StartRoutine(r.Waits(0.5f));
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin@0"})) << "runs at once up to its first wait";
    // dt 0.125: frame 4 is the first whose time (0.5) reaches the end of the wait.
    for (int i = 0; i < 3; ++i) scene.Step(0.125f);
    EXPECT_EQ(r.log.size(), 1u);
    scene.Step(0.125f);
    EXPECT_EQ(r.log.back(), "resumed@4");
    EXPECT_EQ(scene.routineCount(), 0u);
}

TEST(Routine, ZeroSecondWaitAndNextFrameWaitOneFrame) {
    Scene scene;
    auto& r = scene.CreateObject("o").AddComponent<Runner>();
    r.StartRoutine(r.Waits(0));
    r.StartRoutine(r.Ticks("tick"));
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin@0", "tick"}));
    scene.Step(0.1f);
    // Routines resume in the order they were started, so "resumed@1" comes before the second
    // "tick".
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin@0", "tick", "resumed@1", "tick"}));
}

TEST(Routine, RunsAfterUpdateAndBeforeLateUpdate) {
    struct Ordered : Runner {
        void Update() override { log.push_back("Update"); }
        void LateUpdate() override { log.push_back("LateUpdate"); }
    };
    Scene scene;
    auto& r = scene.CreateObject("o").AddComponent<Ordered>();
    scene.Step(0.1f);
    r.log.clear();
    r.StartRoutine(r.Ticks("routine"));
    // StartRoutine has already logged "routine" once, and that entry would stand ahead of
    // "Update".
    r.log.clear();
    scene.Step(0.1f);
    EXPECT_EQ(r.log, (std::vector<std::string>{"Update", "routine", "LateUpdate"}));
}

TEST(Routine, EndsWhenItsObjectIsHiddenOrDestroyedButNotWhenTheComponentIsDisabled) {
    Scene scene;
    engine::GameObject& parent = scene.CreateObject("parent");
    auto& r = parent.CreateChild("child").AddComponent<Runner>();
    RoutineHandle h = r.StartRoutine(r.Ticks("tick"));
    r.SetEnabled(false);
    scene.Step(0.1f);
    EXPECT_TRUE(r.IsRoutineRunning(h));
    r.SetEnabled(true);

    parent.SetActive(false);  // hides the child too
    EXPECT_FALSE(r.IsRoutineRunning(h));
    const auto ticks = r.log.size();
    scene.Step(0.1f);
    parent.SetActive(true);
    scene.Step(0.1f);
    EXPECT_EQ(r.log.size(), ticks) << "showing the object again does not bring the routine back";

    testsupport::LogCapture log;
    parent.SetActive(false);
    EXPECT_FALSE(r.StartRoutine(r.Ticks("hidden"))) << "nothing starts on a hidden object";
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
    parent.SetActive(true);

    h = r.StartRoutine(r.Ticks("again"));
    scene.Destroy(parent);
    // Destroy takes effect at the end of a frame, so the count is read after a step.
    scene.Step(0.1f);
    EXPECT_EQ(scene.routineCount(), 0u);
}

TEST(Routine, StopByNameStopsOnlyThatNameOfThatComponent) {
    Scene scene;
    auto& a = scene.CreateObject("a").AddComponent<Runner>();
    auto& b = scene.CreateObject("b").AddComponent<Runner>();
    // Two routines share this name, so one stop call has to end both, while b's routine of the
    // same name keeps ticking.
    a.StartRoutine("blink", a.Ticks("blink1"));
    a.StartRoutine("blink", a.Ticks("blink2"));
    a.StartRoutine("dart", a.Ticks("dart"));
    b.StartRoutine("blink", b.Ticks("other"));
    a.log.clear();
    b.log.clear();
    a.StopRoutine("blink");
    scene.Step(0.1f);
    EXPECT_EQ(a.log, (std::vector<std::string>{"dart"}));
    EXPECT_EQ(b.log, (std::vector<std::string>{"other"}));
}

TEST(Routine, StopByHandleAndFromInsideARoutine) {
    struct Self : Runner {
        RoutineHandle mine, victim;
        Routine StopsOthersThenItself() {
            // StartRoutine runs the body up to here before it returns a handle, so without this
            // wait `mine` would still be unset when it is used below.
            co_await NextFrame{};
            StopRoutine(victim);
            StopRoutine(mine);
            log.push_back("after self-stop");  // runs on to its next wait, then ends
            co_await NextFrame{};
            log.push_back("never");
        }
    };
    Scene scene;
    auto& r = scene.CreateObject("o").AddComponent<Self>();
    r.victim = r.StartRoutine(r.Ticks("victim"));
    r.mine = r.StartRoutine(r.StopsOthersThenItself());
    RoutineHandle keep = r.StartRoutine(r.Ticks("kept"));
    r.log.clear();
    scene.Step(0.1f);
    scene.Step(0.1f);
    // The first frame resumes the victim, the stopping routine and the kept one in start order:
    // the victim has already ticked when it is stopped, and the stopping routine still reaches its
    // next wait. The second frame resumes the kept one alone.
    EXPECT_EQ(r.log, (std::vector<std::string>{"victim", "after self-stop", "kept", "kept"}));
    EXPECT_TRUE(r.IsRoutineRunning(keep));
    EXPECT_FALSE(r.IsRoutineRunning(r.mine));
    r.StopRoutine(r.mine);  // stopping an ended routine is harmless
}

TEST(Routine, ExceptionEndsOnlyThatRoutineAndIsLogged) {
    Scene scene;
    testsupport::LogCapture log;
    auto& r = scene.CreateObject("o").AddComponent<Runner>();
    RoutineHandle bad = r.StartRoutine(r.Throws());
    RoutineHandle good = r.StartRoutine(r.Ticks("tick"));
    scene.Step(0.1f);
    EXPECT_FALSE(r.IsRoutineRunning(bad));
    EXPECT_TRUE(r.IsRoutineRunning(good));
    EXPECT_TRUE(log.Contains("routine failed"));
}

}  // namespace
