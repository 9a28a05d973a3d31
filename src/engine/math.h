// Small vector, colour and matrix types of the engine (left-handed: x right, y up, z forward).
#pragma once

#include <array>
#include <cmath>

namespace quarro {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator*(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 normalized() const {
        float l = length();
        return l > 0 ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
};

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
// Moves p toward target by the fraction f, clamped to [0, 1] first.
Vec3 lerp(Vec3 p, Vec3 target, float f);
float lerp(float a, float b, float f);
float clamp01(float v);
// Rounds to the nearest whole number, an exact half going to the even neighbour.
int roundToEven(float v);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color rgb(unsigned hex, float alpha = 1.0f) {
        return {float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f, float(hex & 0xFF) / 255.0f,
                alpha};
    }
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// This colour laid over `below` with its own alpha; the result is as opaque as `below`.
Color over(Color top, Color below);
// Relative luminance of the colour's red, green and blue as seen on an sRGB screen, 0 black to 1 white.
float relativeLuminance(Color c);
// How far apart two colours are in lightness, from 1 (the same) to 21 (black on white); text on a
// background needs 4.5 to be read comfortably, large text 3.
float contrastRatio(Color a, Color b);

// Column-major 4x4 matrix: m[column * 4 + row].
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 translation(Vec3 t);
    static Mat4 scale(Vec3 s);
    // Turn by Euler angles in degrees, applied about z, then x, then y.
    static Mat4 rotationEuler(Vec3 degrees);
    static Mat4 trs(Vec3 t, Vec3 eulerDegrees, Vec3 s);
    static Mat4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
    static Mat4 orthographic(float halfHeight, float aspect, float nearZ, float farZ);
    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(Vec3 p) const;
    Vec3 transformVector(Vec3 v) const;
    Mat4 inverse() const;
    float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
};

} // namespace quarro
