#include "engine/Math.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

// Above this cosine the two rotations are so close that slerp's sin(theta) divisor loses
// precision; nlerp is indistinguishable from slerp there.
constexpr float kSlerpNlerpThreshold = 0.9995f;

// Sine of the angle between up and forward below which up says nothing about roll.
constexpr float kParallelSine = 1e-6f;

Quat Negated(Quat q) { return {-q.x, -q.y, -q.z, -q.w}; }

// Rotation turning +z onto unit vector dir along the great circle. Used when up cannot
// fix the roll: for the default up it matches what pitching the default view gives, so
// looking straight up or down does not flip the camera's sideways axis.
Quat ArcFromForward(Vec3 dir) {
    if (dir.z >= 0.0f) {
        // Axis is cross(+z, dir); w carries 1 + cos so normalising yields the half angle.
        return Normalize(Quat{-dir.y, dir.x, 0.0f, 1.0f + dir.z});
    }
    // Near -z, 1 + cos cancels away. Turn half way round about up first, then take the
    // well-conditioned arc from -z.
    const Quat fromBack = Normalize(Quat{dir.y, -dir.x, 0.0f, 1.0f - dir.z});
    return fromBack * Quat{0.0f, 1.0f, 0.0f, 0.0f};
}

// Orthonormal basis (images of +x, +y, +z) to quaternion. Branches on the largest diagonal
// term so the square root argument never comes close to zero.
Quat FromBasis(Vec3 bx, Vec3 by, Vec3 bz) {
    const float m00 = bx.x, m10 = bx.y, m20 = bx.z;
    const float m01 = by.x, m11 = by.y, m21 = by.z;
    const float m02 = bz.x, m12 = bz.y, m22 = bz.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;  // 4x
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;  // 4y
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;  // 4z
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Normalize(q);
}

}  // namespace

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

float Length(Vec3 v) { return std::sqrt(Dot(v, v)); }

Vec3 Normalize(Vec3 v) {
    const float len = Length(v);
    if (len == 0.0f) {
        return Vec3::zero();
    }
    return {v.x / len, v.y / len, v.z / len};
}

Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

Quat operator*(Quat a, Quat b) {
    return {
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
    };
}

Vec3 operator*(Quat q, Vec3 v) {
    // Expanded q v q* for unit q: two cross products instead of two full quaternion products.
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}

float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat Inverse(Quat q) {
    const float lenSq = Dot(q, q);
    if (lenSq == 0.0f) {
        return Quat::identity();
    }
    return {-q.x / lenSq, -q.y / lenSq, -q.z / lenSq, q.w / lenSq};
}

Quat Normalize(Quat q) {
    const float len = std::sqrt(Dot(q, q));
    if (len == 0.0f) {
        return Quat::identity();
    }
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat Nlerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    if (Dot(a, b) < 0.0f) {
        b = Negated(b);
    }
    return Normalize(Quat{
        a.x + (b.x - a.x) * t,
        a.y + (b.y - a.y) * t,
        a.z + (b.z - a.z) * t,
        a.w + (b.w - a.w) * t,
    });
}

Quat Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    // The angle below is only meaningful between unit quaternions.
    a = Normalize(a);
    b = Normalize(b);
    float cosTheta = Dot(a, b);
    if (cosTheta < 0.0f) {
        b = Negated(b);
        cosTheta = -cosTheta;
    }
    if (cosTheta > kSlerpNlerpThreshold) {
        return Nlerp(a, b, t);
    }
    const float theta = std::acos(cosTheta);
    const float sinTheta = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta;
    return {
        wa * a.x + wb * b.x,
        wa * a.y + wb * b.y,
        wa * a.z + wb * b.z,
        wa * a.w + wb * b.w,
    };
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const Vec3 bz = Normalize(forward);
    if (bz == Vec3::zero()) {
        return Quat::identity();
    }
    const Vec3 side = Cross(Normalize(up), bz);
    if (Length(side) < kParallelSine) {
        return ArcFromForward(bz);
    }
    // For up almost along forward the cross product is mostly rounding; project out what
    // leaks into forward so the basis stays orthonormal.
    Vec3 bx = Normalize(side);
    bx = Normalize(bx - bz * Dot(bx, bz));
    const Vec3 by = Cross(bz, bx);
    return FromBasis(bx, by, bz);
}

Quat AngleAxis(float degrees, Vec3 axis) {
    const Vec3 n = Normalize(axis);
    if (n == Vec3::zero()) {
        return Quat::identity();
    }
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

float Angle(Quat a, Quat b) {
    // Same quantity as 2*acos(|a·b|), taken from the relative rotation instead: acos is flat
    // near 1, so for close rotations it would round to 0 or jump by hundredths of a degree.
    const Quat ua = Normalize(a);
    const Quat rel = Quat{-ua.x, -ua.y, -ua.z, ua.w} * Normalize(b);
    const float sinHalf = Length(Vec3{rel.x, rel.y, rel.z});
    return 2.0f * std::atan2(sinHalf, std::fabs(rel.w)) * kRadToDeg;
}

Quat Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vec3::up()) * AngleAxis(xDeg, Vec3::right()) * AngleAxis(zDeg, Vec3::forward());
}

float Clamp01(float t) {
    // Written so NaN fails the first test and lands on 0.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    return t < 1.0f ? t : 1.0f;
}

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

}  // namespace engine
