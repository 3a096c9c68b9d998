/*
 * Holds the frame clock as one global without locking: BeginFrame advances it, the getters read it
 * and Reset zeroes it. Time adds up in double, so small steps survive a long run.
 */
#include "engine/Time.h"

namespace engine::Time {
namespace {
struct Clock {
    double time = 0;
    float delta = 0;
    double realtime = 0;
    std::int64_t frames = 0;
};
Clock clock;
}  // namespace

float time() { return static_cast<float>(clock.time); }
double timeAsDouble() { return clock.time; }
float deltaTime() { return clock.delta; }
float realtimeSinceStartup() { return static_cast<float>(clock.realtime); }
std::int64_t frameCount() { return clock.frames; }

void BeginFrame(float dt, double realtime) {
    clock.time += dt;
    clock.delta = dt;
    clock.realtime = realtime;
    ++clock.frames;
}

void Reset() { clock = Clock{}; }

}  // namespace engine::Time
