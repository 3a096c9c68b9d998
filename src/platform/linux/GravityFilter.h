#pragma once
// A low-pass estimate of gravity from the accelerometer, so that what is left over is the
// acceleration the user gives the device. Sampled once a frame; at 30 frames a second the
// default factor follows a change of the device's tilt within about half a second.

#include <optional>

#include "engine/Math.h"

namespace platform::linuxbackend {

class GravityFilter {
public:
    explicit GravityFilter(float factor = 0.15f) : factor_(factor) {}

    // One sample; returns the user acceleration (sample minus gravity). The first sample after a
    // reset is taken as gravity itself, so the device starts at rest rather than with a jolt.
    engine::Vec3 Update(const engine::Vec3& sample) {
        if (!gravity_) {
            gravity_ = sample;
        } else {
            gravity_->x += factor_ * (sample.x - gravity_->x);
            gravity_->y += factor_ * (sample.y - gravity_->y);
            gravity_->z += factor_ * (sample.z - gravity_->z);
        }
        return {sample.x - gravity_->x, sample.y - gravity_->y, sample.z - gravity_->z};
    }
    void Reset() { gravity_.reset(); }
    const std::optional<engine::Vec3>& gravity() const { return gravity_; }

private:
    float factor_;
    std::optional<engine::Vec3> gravity_;
};

}  // namespace platform::linuxbackend
