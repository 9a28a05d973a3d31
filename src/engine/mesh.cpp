// The mesh generators: bevelled boxes, round bodies, flat plates and extruded symbols for the pieces.
#include "engine/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace quarro {

void MeshData::computeBounds() {
    if (positions.empty()) {
        boundsMin = boundsMax = Vec3{};
        return;
    }
    boundsMin = boundsMax = positions.front();
    for (const Vec3& p : positions) {
        boundsMin = {std::min(boundsMin.x, p.x), std::min(boundsMin.y, p.y), std::min(boundsMin.z, p.z)};
        boundsMax = {std::max(boundsMax.x, p.x), std::max(boundsMax.y, p.y), std::max(boundsMax.z, p.z)};
    }
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Collects vertices and winds every triangle from the normals the generator gives: in the engine's
// left-handed space a triangle is counter-clockwise seen from outside when cross(b - a, c - a) points
// inward, so each shape is wound outward by construction instead of by careful index order.
class Builder {
public:
    uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        mesh_.positions.push_back(p);
        mesh_.normals.push_back(n);
        mesh_.uvs.push_back(uv);
        return static_cast<uint32_t>(mesh_.positions.size() - 1);
    }

    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        const auto& p = mesh_.positions;
        const auto& n = mesh_.normals;
        Vec3 face = cross(p[b] - p[a], p[c] - p[a]);
        // Collapsed triangles (at poles, apexes and zero-width flats) add nothing but slivers.
        if (face.length() <= 1e-9f) return;
        if (dot(face, n[a] + n[b] + n[c]) > 0) std::swap(b, c);
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    }

    // A vertex that reuses an earlier one at the same place with the same normal and uv: pieces of a
    // surface built apart (the faces, edges and corners of a box) then share their seams, and the
    // vertex shader runs once per point instead of once per piece.
    uint32_t sharedVertex(Vec3 p, Vec3 n, Vec2 uv) {
        auto q = [](float v) { return std::lround(v * 1e5f); };
        const std::array<long, 8> key{q(p.x), q(p.y), q(p.z), q(n.x), q(n.y), q(n.z), q(uv.x), q(uv.y)};
        auto [it, added] = shared_.try_emplace(key, size());
        if (added) vertex(p, n, uv);
        return it->second;
    }

    // Four corners in order around the quad, either way round.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }

    // Joins a grid of rows x columns vertices, numbered row by row from `first`.
    void grid(uint32_t first, int rows, int columns) {
        auto at = [&](int r, int c) { return first + static_cast<uint32_t>(r * columns + c); };
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < columns; ++c) quad(at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c));
    }

    uint32_t size() const { return static_cast<uint32_t>(mesh_.positions.size()); }

    MeshHandle finish() {
        mesh_.computeBounds();
        return std::make_shared<const MeshData>(std::move(mesh_));
    }

private:
    MeshData mesh_;
    std::map<std::array<long, 8>, uint32_t> shared_;
};

// One point of a profile turned about the y axis: distance from the axis, height, and the normal
// in the (radial, y) plane. A point that starts a new section is not joined to the one before, which
// gives a hard edge (the rim of a cylinder's cap, say).
struct ProfilePoint {
    float radius;
    float y;
    float normalRadial;
    float normalY;
    bool startsSection = false;
};

void lathe(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    segments = std::max(segments, 3);
    const int columns = segments + 1; // the seam is doubled so the texture wraps once
    size_t i = 0;
    while (i < profile.size()) {
        size_t end = i + 1;
        while (end < profile.size() && !profile[end].startsSection) ++end;
        const uint32_t first = b.size();
        for (size_t k = i; k < end; ++k) {
            const ProfilePoint& pp = profile[k];
            const float v = static_cast<float>(k - i) / static_cast<float>(std::max<size_t>(end - i - 1, 1));
            for (int s = 0; s < columns; ++s) {
                const float u = static_cast<float>(s) / static_cast<float>(segments);
                const float a = u * 2 * kPi;
                const float cx = std::cos(a), sz = std::sin(a);
                b.vertex({pp.radius * cx, pp.y, pp.radius * sz},
                         Vec3{pp.normalRadial * cx, pp.normalY, pp.normalRadial * sz}.normalized(), {u, v});
            }
        }
        b.grid(first, static_cast<int>(end - i), columns);
        i = end;
    }
}

// A flat disc section of a lathe profile, from the axis out to `radius`, facing up or down.
void appendDisc(std::vector<ProfilePoint>& profile, float radius, float y, float facing) {
    profile.push_back({0, y, 0, facing, true});
    profile.push_back({radius, y, 0, facing});
}

float component(Vec3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Texture coordinates of a box point: across the face its normal mostly points out of.
Vec2 boxUv(Vec3 p, Vec3 n, Vec3 half) {
    const Vec3 a{std::abs(n.x), std::abs(n.y), std::abs(n.z)};
    auto share = [](float v, float h) { return h > 0 ? (v + h) / (2 * h) : 0.5f; };
    if (a.x >= a.y && a.x >= a.z) return {share(p.z, half.z), share(p.y, half.y)};
    if (a.y >= a.z) return {share(p.x, half.x), share(p.z, half.z)};
    return {share(p.x, half.x), share(p.y, half.y)};
}

// A direction on the rounding between two axis directions: step k of `steps`. The edges and the
// corners of a bevelled box both take their rims from here, so they meet without cracks.
Vec3 arc(Vec3 from, Vec3 to, int k, int steps) {
    return (from * static_cast<float>(steps - k) + to * static_cast<float>(k)).normalized();
}

// Twice the signed area of a polygon in x/z, positive when counter-clockwise seen from above.
float signedArea2(const std::vector<Vec2>& pts) {
    float a = 0;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) a += pts[j].x * pts[i].y - pts[i].x * pts[j].y;
    return a;
}

float cross2(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0;
}

// Ear clipping of a simple counter-clockwise polygon; returns index triples into `pts`.
std::vector<uint32_t> triangulate(const std::vector<Vec2>& pts) {
    std::vector<uint32_t> out;
    std::vector<uint32_t> left(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) left[i] = static_cast<uint32_t>(i);
    size_t guard = 0;
    size_t i = 0;
    while (left.size() > 3 && guard < left.size()) {
        const size_t n = left.size();
        const uint32_t ia = left[(i + n - 1) % n], ib = left[i % n], ic = left[(i + 1) % n];
        const Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
        bool ear = cross2(a, b, c) > 0;
        for (size_t k = 0; ear && k < n; ++k) {
            const uint32_t q = left[k];
            if (q != ia && q != ib && q != ic && insideTriangle(pts[q], a, b, c)) ear = false;
        }
        if (ear) {
            out.insert(out.end(), {ia, ib, ic});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i % n));
            guard = 0;
        } else {
            ++i;
            ++guard; // a full turn without an ear: the outline crosses itself; keep what was clipped
        }
        i %= left.size();
    }
    if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
    return out;
}

// The outline without repeated neighbours (a closing copy of the first point, say), counter-clockwise.
std::vector<Vec2> cleanOutline(const std::vector<Vec2>& outline) {
    std::vector<Vec2> pts;
    for (const Vec2& p : outline) {
        if (!pts.empty()) {
            Vec2 d = p - pts.back();
            if (std::abs(d.x) < 1e-6f && std::abs(d.y) < 1e-6f) continue;
        }
        pts.push_back(p);
    }
    while (pts.size() > 1) {
        Vec2 d = pts.front() - pts.back();
        if (std::abs(d.x) >= 1e-6f || std::abs(d.y) >= 1e-6f) break;
        pts.pop_back();
    }
    if (pts.size() >= 3 && signedArea2(pts) < 0) std::reverse(pts.begin(), pts.end());
    return pts;
}

} // namespace

namespace meshes {

MeshHandle bevelledBox(Vec3 size, float bevel, int bevelSegments) {
    const Vec3 half{std::abs(size.x) / 2, std::abs(size.y) / 2, std::abs(size.z) / 2};
    bevel = std::clamp(bevel, 0.0f, std::min({half.x, half.y, half.z}));
    const int steps = bevel > 0 ? std::max(bevelSegments, 1) : 0;
    // The flat faces are one quad each; only the rounding costs triangles: a strip along each of
    // the twelve edges and a patch at each of the eight corners, steps x steps triangles.
    const Vec3 inner = half - Vec3{bevel, bevel, bevel};
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Builder b;
    auto point = [&](Vec3 core, Vec3 n) {
        const Vec3 p = core + n * bevel;
        return b.sharedVertex(p, n, boxUv(p, n, half));
    };

    for (int axis = 0; axis < 3; ++axis) {
        const Vec3 u = axes[(axis + 1) % 3] * component(inner, (axis + 1) % 3);
        const Vec3 v = axes[(axis + 2) % 3] * component(inner, (axis + 2) % 3);
        for (float sign : {-1.0f, 1.0f}) {
            const Vec3 n = axes[axis] * sign;
            const Vec3 c = axes[axis] * (sign * component(inner, axis));
            b.quad(point(c - u - v, n), point(c + u - v, n), point(c + u + v, n), point(c - u + v, n));
        }
    }
    if (steps == 0) return b.finish();

    for (int axis = 0; axis < 3; ++axis) {
        const int ia = (axis + 1) % 3, ib = (axis + 2) % 3;
        const Vec3 along = axes[axis] * component(inner, axis);
        for (float sa : {-1.0f, 1.0f})
            for (float sb : {-1.0f, 1.0f}) {
                const Vec3 from = axes[ia] * sa, to = axes[ib] * sb;
                const Vec3 mid = axes[ia] * (sa * component(inner, ia)) + axes[ib] * (sb * component(inner, ib));
                uint32_t lastLow = 0, lastHigh = 0;
                for (int k = 0; k <= steps; ++k) {
                    const Vec3 n = arc(from, to, k, steps);
                    const uint32_t low = point(mid - along, n), high = point(mid + along, n);
                    if (k > 0) b.quad(lastLow, lastHigh, high, low);
                    lastLow = low;
                    lastHigh = high;
                }
            }
    }

    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                const Vec3 corner{sx * inner.x, sy * inner.y, sz * inner.z};
                // A triangular grid over the octant: row i holds i + 1 points, from the x rim inward.
                std::vector<uint32_t> rows;
                for (int i = 0; i <= steps; ++i)
                    for (int j = 0; j <= i; ++j) {
                        const Vec3 n = Vec3{sx * static_cast<float>(steps - i), sy * static_cast<float>(i - j),
                                            sz * static_cast<float>(j)}
                                           .normalized();
                        rows.push_back(point(corner, n));
                    }
                auto at = [&](int i, int j) { return rows[static_cast<size_t>(i * (i + 1) / 2 + j)]; };
                for (int i = 0; i < steps; ++i)
                    for (int j = 0; j <= i; ++j) {
                        b.triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                        if (j < i) b.triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
                    }
            }
    return b.finish();
}

MeshHandle sphere(float radius, int rings, int segments) {
    rings = std::max(rings, 2);
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {
        const float a = kPi * static_cast<float>(r) / static_cast<float>(rings) - kPi / 2;
        profile.push_back({radius * std::cos(a), radius * std::sin(a), std::cos(a), std::sin(a)});
    }
    Builder b;
    lathe(b, profile, segments);
    return b.finish();
}

MeshHandle capsule(float radius, float height, int rings, int segments) {
    rings = std::max(rings, 1);
    radius = std::min(radius, height / 2);
    const float straight = height / 2 - radius;
    std::vector<ProfilePoint> profile;
    // One profile from the bottom pole to the top: each half sphere sits on an end of the straight part.
    for (int half = 0; half < 2; ++half) {
        const float centre = half == 0 ? -straight : straight;
        for (int r = 0; r <= rings; ++r) {
            const float a = 0.5f * kPi * static_cast<float>(r + half * rings) / static_cast<float>(rings) - kPi / 2;
            profile.push_back({radius * std::cos(a), centre + radius * std::sin(a), std::cos(a), std::sin(a)});
        }
    }
    Builder b;
    lathe(b, profile, segments);
    return b.finish();
}

MeshHandle cylinder(float radius, float height, int segments) {
    const float h = height / 2;
    std::vector<ProfilePoint> profile;
    appendDisc(profile, radius, -h, -1);
    profile.push_back({radius, -h, 1, 0, true});
    profile.push_back({radius, h, 1, 0});
    appendDisc(profile, radius, h, 1);
    Builder b;
    lathe(b, profile, segments);
    return b.finish();
}

MeshHandle cone(float radius, float height, int segments) {
    const float h = height / 2;
    // The side's normal leans up by the slope of the side.
    const Vec3 slope = Vec3{height, radius, 0}.normalized();
    std::vector<ProfilePoint> profile;
    appendDisc(profile, radius, -h, -1);
    profile.push_back({radius, -h, slope.x, slope.y, true});
    profile.push_back({0, h, slope.x, slope.y});
    Builder b;
    lathe(b, profile, segments);
    return b.finish();
}

MeshHandle plane(float width, float depth) {
    const float w = width / 2, d = depth / 2;
    const Vec3 up{0, 1, 0};
    Builder b;
    const uint32_t first = b.vertex({-w, 0, -d}, up, {0, 0});
    b.vertex({w, 0, -d}, up, {1, 0});
    b.vertex({w, 0, d}, up, {1, 1});
    b.vertex({-w, 0, d}, up, {0, 1});
    b.quad(first, first + 1, first + 2, first + 3);
    return b.finish();
}

MeshHandle extrudedShape(const std::vector<Vec2>& outline, float height) {
    const std::vector<Vec2> pts = cleanOutline(outline);
    Builder b;
    if (pts.size() < 3 || std::abs(signedArea2(pts)) < 1e-9f) return b.finish();

    Vec2 lo = pts.front(), hi = pts.front();
    for (const Vec2& p : pts) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const Vec2 span{std::max(hi.x - lo.x, 1e-6f), std::max(hi.y - lo.y, 1e-6f)};
    const std::vector<uint32_t> tris = triangulate(pts);
    const bool solid = height > 0;

    // Caps: the top always, the bottom and the walls only when the shape has thickness.
    for (int cap = solid ? 0 : 1; cap < 2; ++cap) {
        const float y = cap == 1 ? height : 0;
        const Vec3 n{0, cap == 1 ? 1.0f : -1.0f, 0};
        const uint32_t first = b.size();
        for (const Vec2& p : pts) b.vertex({p.x, y, p.y}, n, {(p.x - lo.x) / span.x, (p.y - lo.y) / span.y});
        for (size_t t = 0; t + 2 < tris.size(); t += 3) b.triangle(first + tris[t], first + tris[t + 1], first + tris[t + 2]);
    }
    if (!solid) return b.finish();

    float along = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vec2 p = pts[i], q = pts[(i + 1) % pts.size()];
        const Vec2 d = q - p;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Outward is to the right of each edge of a counter-clockwise outline.
        const Vec3 n = Vec3{d.y, 0, -d.x}.normalized();
        const float u0 = along, u1 = along + len;
        along = u1;
        const uint32_t a = b.vertex({p.x, 0, p.y}, n, {u0, 0});
        const uint32_t c = b.vertex({q.x, 0, q.y}, n, {u1, 0});
        const uint32_t e = b.vertex({q.x, height, q.y}, n, {u1, 1});
        const uint32_t f = b.vertex({p.x, height, p.y}, n, {u0, 1});
        b.quad(a, c, e, f);
    }
    return b.finish();
}

MeshHandle ring(float innerRadius, float outerRadius, float height, int segments) {
    const float ri = std::max(0.0f, std::min(innerRadius, outerRadius));
    const float ro = std::max(innerRadius, outerRadius);
    std::vector<ProfilePoint> profile;
    if (height > 0) {
        profile.push_back({ri, 0, 0, -1, true});
        profile.push_back({ro, 0, 0, -1});
        profile.push_back({ro, 0, 1, 0, true});
        profile.push_back({ro, height, 1, 0});
    }
    profile.push_back({ro, height, 0, 1, true});
    profile.push_back({ri, height, 0, 1});
    if (height > 0 && ri > 0) {
        profile.push_back({ri, height, -1, 0, true});
        profile.push_back({ri, 0, -1, 0});
    }
    Builder b;
    lathe(b, profile, segments);
    return b.finish();
}

} // namespace meshes

} // namespace quarro
