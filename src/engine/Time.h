#pragma once
// Frame timing. The frame loop advances it at the start of every frame; tests step it with a
// chosen dt.

#include <cstdint>

namespace engine::Time {

float time();                  // seconds since start at the beginning of this frame
double timeAsDouble();         // the same, without float rounding
float deltaTime();             // seconds from the previous frame to this one
float realtimeSinceStartup();  // wall-clock seconds since start (stepped time in tests)
std::int64_t frameCount();     // frames begun since start; 0 before the first

// For the frame loop.
void BeginFrame(float dt, double realtime);
void Reset();                  // back to before the first frame

}  // namespace engine::Time
