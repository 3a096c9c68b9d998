#include "face/Countdown.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Scene.h"

namespace {

using Orbenix::Face::Countdown;

struct Seen {
    bool enable, counting;
};

// Evaluates once per frame until disarmed; returns what each evaluation left behind.
std::vector<Seen> RunToEnd(engine::Scene& scene, Countdown& c, float dt, int maxFrames = 100) {
    std::vector<Seen> seen;
    for (int i = 0; i < maxFrames && c.enable; ++i) {
        scene.Step(dt);
        c.Eval();
        seen.push_back({c.enable, c.counting});
    }
    return seen;
}

TEST(Countdown, ReportsTheEndOnceThenDisarms) {
    // Frame times that overrun 4.5 s and ones that land on it exactly must end alike.
    for (float dt : {0.4f, 0.5f, 0.25f, 1.0f / 32}) {
        engine::Scene scene;
        Countdown c;
        c.SetCountdown(4.5f);
        const auto seen = RunToEnd(scene, c, dt, 1000);
        ASSERT_GE(seen.size(), 3u) << "dt " << dt;
        const std::size_t n = seen.size();
        EXPECT_TRUE(seen[n - 3].enable && seen[n - 3].counting) << "dt " << dt;
        EXPECT_TRUE(seen[n - 2].enable && !seen[n - 2].counting) << "dt " << dt;  // the owner's cue
        EXPECT_FALSE(seen[n - 1].enable) << "dt " << dt;
        const int framesOfTime = static_cast<int>(n) - 2;
        EXPECT_NEAR(static_cast<float>(framesOfTime) * dt, 4.5f, dt) << "dt " << dt;
    }
}

TEST(Countdown, ArmedWithZeroDisarmsWithoutReportingAnEnd) {
    engine::Scene scene;
    Countdown c;
    EXPECT_FALSE(c.enable || c.counting || c.Value != 0);
    c.SetCountdown(0);
    scene.Step(0.1f);
    c.Eval();
    EXPECT_FALSE(c.enable);
    EXPECT_TRUE(c.counting);
}

}  // namespace
