#pragma once
// Vectors and rotations of 32-bit floats. Rotations are quaternions (x, y, z, w); they are
// left as they are unless an operation says it normalises.

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }  // +z
    static constexpr Vec3 up() { return {0, 1, 0}; }       // +y
    static constexpr Vec3 right() { return {1, 0, 0}; }    // +x

    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vec3 operator*(float s, Vec3 a) { return a * s; }
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

float Dot(Vec3 a, Vec3 b);                // a · b
Vec3 Cross(Vec3 a, Vec3 b);               // right-handed cross product
float Length(Vec3 v);                     // Euclidean length
Vec3 Normalize(Vec3 v);                   // unit vector; the zero vector stays zero
Vec3 Scale(Vec3 a, Vec3 b);               // component-wise product

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    friend constexpr bool operator==(const Quat&, const Quat&) = default;
};

Quat operator*(Quat a, Quat b);           // Hamilton product: rotate by b, then by a
Vec3 operator*(Quat q, Vec3 v);           // v rotated by q (q taken as a unit rotation)
float Dot(Quat a, Quat b);                // four-component dot product
Quat Inverse(Quat q);                     // conjugate ÷ squared norm; identity for a zero quaternion
Quat Normalize(Quat q);                   // unit length; identity for a zero quaternion
Quat Nlerp(Quat a, Quat b, float t);      // t clamped to [0,1], shorter arc, result unit length
Quat Slerp(Quat a, Quat b, float t);      // t clamped to [0,1], shorter arc, result unit length
Quat LookRotation(Vec3 forward, Vec3 up = Vec3::up());  // +z onto forward, +y toward up; identity for zero forward
Quat AngleAxis(float degrees, Vec3 axis); // rotation of `degrees` about axis (normalised here)
float Angle(Quat a, Quat b);              // angle between two rotations, degrees
Quat Euler(float xDeg, float yDeg, float zDeg);  // z, then x, then y (rotations about fixed axes)

float Clamp01(float t);                   // t limited to [0, 1]; NaN gives 0
float Lerp(float a, float b, float t);    // a + (b - a) * clamp01(t)

}  // namespace engine
