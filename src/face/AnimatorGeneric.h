#pragma once
// A value that eases from an origin toward a target while its progress advances with frame time.
// It keeps no clock: only frames in which the owner calls Eval move it.

#include <cmath>

#include "engine/Math.h"
#include "engine/Time.h"

namespace Orbenix::Face {

namespace detail {
// Floats start at 0 and rotations at the all-zero quaternion, not the identity: an animator whose
// first SetTarget comes before any Eval then eases out of nothing and lands on the target at once.
template <typename T>
constexpr T AnimatorZero() {
    return T{};
}
template <>
constexpr engine::Quat AnimatorZero<engine::Quat>() {
    return engine::Quat{0, 0, 0, 0};
}
}  // namespace detail

template <typename T>
class AnimatorGeneric {
public:
    T Value = detail::AnimatorZero<T>();
    T Target = detail::AnimatorZero<T>();
    T Origin = detail::AnimatorZero<T>();
    float xval = 0;
    float Speed = 0;

    AnimatorGeneric() = default;
    AnimatorGeneric(T origin, T target, float speed) : Target(target), Origin(origin), Speed(speed) {}
    AnimatorGeneric(T origin, float speed) : Target(origin), Origin(origin), Speed(speed) {}
    virtual ~AnimatorGeneric() = default;
    AnimatorGeneric(const AnimatorGeneric&) = default;
    AnimatorGeneric& operator=(const AnimatorGeneric&) = default;

    virtual void Eval() {}

    // Starts from wherever the value is now, so a retarget mid-way never jumps.
    virtual void SetTarget(T target) {
        Target = target;
        Origin = Value;
        xval = 0;
    }

    T EvalAndReturn() {
        Eval();
        return Value;
    }

    void Lerp_increase() {
        const float next = xval + Speed * engine::Time::deltaTime();
        xval = next <= 1.0f ? next : 1.0f;
    }

    static float Sigmoid(float x) { return 1.0f / (std::exp(-x) + 1.0f); }

    static float SigDerivative(float x) {
        const float s = Sigmoid(x);
        return s * (1.0f - s);
    }

protected:
    // Sigmoid plus its own slope over xval in [0, 1]: rises fast and is all but done by 0.8.
    float EaseFactor() const {
        const float u = xval * 12.0f - 6.0f;
        return Sigmoid(u) + SigDerivative(u);
    }
};

}  // namespace Orbenix::Face
