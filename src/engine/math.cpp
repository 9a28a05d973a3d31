// Vector and matrix arithmetic.
#include "engine/math.h"

#include <algorithm>

namespace quarro {

// Plain float arithmetic on colours and column-major 4x4 matrices, with no state kept between
// calls. The scalar helpers hold blend fractions within [0, 1], and a NaN passes through the clamp
// unchanged. Matrix builders start from the identity that a default Mat4 holds and overwrite just
// the cells they need, while the projections replace the whole array. Products apply the
// right-hand factor first, so composed transforms read from right to left. Points and directions
// then go through separate methods, which differ in whether the translation column counts.
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float lerp(float a, float b, float f) { return a + (b - a) * clamp01(f); }
Vec3 lerp(Vec3 p, Vec3 target, float f) { return p + (target - p) * clamp01(f); }
// The tie rule comes from the current floating-point rounding mode, which by default sends 2.5 to
// 2 and 3.5 to 4. The result must fit in an int, because the cast is undefined otherwise.
int roundToEven(float v) { return static_cast<int>(std::nearbyint(v)); }

Color over(Color top, Color below) {
    const float a = clamp01(top.a);
    return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a), below.a};
}

float relativeLuminance(Color c) {
    const auto linear = [](float v) {
        // Channels are gamma-encoded, so they must be made linear before weighting. The short
        // straight segment near black also keeps negative input away from pow.
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float contrastRatio(Color a, Color b) {
    const float la = relativeLuminance(a), lb = relativeLuminance(b);
    // Taking max and min makes the argument order irrelevant. The 0.05 keeps the divisor above
    // zero for black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Mat4 Mat4::translation(Vec3 t) {
    Mat4 r;
    // Cells 12 to 14 are the top of the fourth column, which transformPoint adds and
    // transformVector leaves out.
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Mat4 Mat4::scale(Vec3 s) {
    Mat4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Left-handed turns: a positive turn about y takes +z toward +x.
Mat4 rotX(float deg) {
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    Mat4 r;
    // At 90 degrees c is 0 and s is 1, so +y turns to +z and +z to -y.
    r.m[5] = c;
    r.m[6] = s;
    r.m[9] = -s;
    r.m[10] = c;
    return r;
}
Mat4 rotY(float deg) {
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    Mat4 r;
    r.m[0] = c;
    r.m[2] = -s;
    r.m[8] = s;
    r.m[10] = c;
    return r;
}
Mat4 rotZ(float deg) {
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    Mat4 r;
    // A positive turn takes +x toward +y.
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}
} // namespace

// The factor order fixes the meaning of stored angles; swapping two factors gives a different
// orientation whenever more than one angle is in play.
Mat4 Mat4::rotationEuler(Vec3 d) { return rotY(d.y) * rotX(d.x) * rotZ(d.z); }

// Scale acts first, along the object's own axes, and translation last, so the offset t is neither
// scaled nor turned.
Mat4 Mat4::trs(Vec3 t, Vec3 e, Vec3 s) { return translation(t) * rotationEuler(e) * scale(s); }

Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
    // Left-handed view space (+z forward) to GL clip space.
    float t = 1.0f / std::tan(fovY * kDegToRad / 2);
    Mat4 r;
    // The 1 in cell 11 copies view z into w for the later divide. With n = 1 and f = 3 the depth
    // cells are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1. The planes must
    // differ and aspect must not be zero.
    r.m = {t / aspect, 0, 0, 0, 0, t, 0, 0, 0, 0, (f + n) / (f - n), 1, 0, 0, -2 * f * n / (f - n), 0};
    return r;
}

Mat4 Mat4::orthographic(float halfHeight, float aspect, float n, float f) {
    Mat4 r;
    // w stays 1, so size doesn't change with distance. With n = 1 and f = 3, depth becomes z - 2,
    // which maps the planes to -1 and 1.
    r.m = {1 / (halfHeight * aspect), 0, 0, 0, 0, 1 / halfHeight, 0, 0, 0, 0, 2 / (f - n), 0, 0, 0,
           -(f + n) / (f - n), 1};
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    // The product is built in a separate matrix, so assigning it back to either operand is fine.
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.m[static_cast<size_t>(c * 4 + row)] = s;
        }
    return r;
}

// Treats p as having w = 1 and drops the resulting w. No perspective divide happens here, so a
// projection matrix yields undivided clip coordinates.
Vec3 Mat4::transformPoint(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

Vec3 Mat4::transformVector(Vec3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Mat4 Mat4::inverse() const {
    // General inverse by cofactors; the engine only inverts camera and UI matrices.
    const auto& a = m;
    // Collects the signed cofactors already transposed, so dividing by the determinant is all that
    // remains.
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands the determinant along the first column, reusing four cofactors computed above. For
    // scale(2, 4, 5), inv[0] is 20 and det is 40, giving 0.5 in cell 0.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // A matrix with a determinant of exactly zero yields the identity, which callers can't tell
    // from a real result. Tiny nonzero determinants still go through the division.
    if (det == 0) return r;
    for (size_t i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

} // namespace quarro
