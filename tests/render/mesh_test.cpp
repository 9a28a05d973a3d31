// The mesh generators: sound indices, unit normals, the asked size, and closed shapes that face outward.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/mesh.h"

namespace quarro {
namespace {

// Builds a table of shapes with known bounds, volume or area, then runs each geometric check over
// the whole table. Closed shapes are judged by edge matching and signed volume, flat ones by the
// direction and area of their triangles. The helpers share one winding convention, so a change to
// it must reach the outward normal and the volume together. A new generator gets most of its
// coverage from one more row in the table.
constexpr float kPi = 3.14159265f;

// Only one of volume and upArea is read for a shape, depending on closed; the other is left at 0.
// The bounds are checked for both sorts.
struct MeshCase {
    std::string name;
    MeshHandle mesh;
    Vec3 boundsMin, boundsMax;
    bool closed;          // a solid: watertight, with an outward volume
    float volume;         // of the ideal shape, for closed ones
    float upArea;         // of the faces turned up, for flat ones
};

// In a left-handed space a counter-clockwise triangle seen from outside has cross(b - a, c - a)
// pointing inward, so its outward normal is cross(c - a, b - a).
Vec3 outwardNormal(const MeshData& m, size_t t) {
    const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    return cross(c - a, b - a);
}

// Adds up the signed tetrahedra between the origin and each triangle. Parts outside a closed
// surface cancel, so the origin may lie anywhere. The order cross(c, b) matches the outward normal
// above, which makes the sum positive when faces point out and negative when the mesh is inside
// out.
float signedVolume(const MeshData& m) {
    float v = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        v += dot(a, cross(c, b));
    }
    return v / 6;
}

using Key = std::tuple<long, long, long>;
// Vertices are repeated where normals or texture coordinates differ, so edges are matched by
// position instead of index. Rounding to a grid of 0.0001 absorbs float noise: 0.45 becomes 4500.
Key weld(Vec3 p) {
    return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

// Each edge, taken between welded positions, runs once each way: the surface is closed and its
// triangles agree on which side is out.
int unmatchedEdges(const MeshData& m) {
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t t = 0; t < m.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const Key a = weld(m.positions[m.indices[t + static_cast<size_t>(k)]]);
            const Key b = weld(m.positions[m.indices[t + static_cast<size_t>((k + 1) % 3)]]);
            // A triangle running a to b adds 1 to that direction and takes 1 from the reverse. A
            // neighbour running b to a undoes both, leaving zero. Two triangles running the same
            // way leave 2 and -2, so inconsistent winding is caught as well as holes.
            ++edges[{a, b}];
            --edges[{b, a}];
        }
    int open = 0;
    for (const auto& [edge, count] : edges) open += std::abs(count);
    // Each unmatched edge is recorded under both directions, so the sum counts it twice.
    return open / 2;
}

// Splits the solid into an inner box, six slabs of thickness r, twelve quarter cylinders along the
// edges and eight corner pieces that make one sphere. For a unit box with r = 0.2, d is 0.6 and
// the parts are 0.216 + 0.432 + 0.226 + 0.034, about 0.908.
float roundedBoxVolume(Vec3 size, float r) {
    const Vec3 d = size - Vec3{2 * r, 2 * r, 2 * r};
    return d.x * d.y * d.z + 2 * r * (d.x * d.y + d.y * d.z + d.z * d.x) + kPi * r * r * (d.x + d.y + d.z) +
           4.0f / 3.0f * kPi * r * r * r;
}

std::vector<MeshCase> cases() {
    // An L, which is not convex, so the ear clipping has a notch to get around.
    const std::vector<Vec2> ell{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    // The same outline walked the other way, with its first point repeated at the end. It has to
    // give the same solid as the plain one.
    const std::vector<Vec2> ellClockwiseClosed{{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}};
    // A star with five deep notches.
    std::vector<Vec2> star;
    // Points alternate between radius 1 and 0.4 every 36 degrees, starting at the top and going
    // counter-clockwise.
    for (int i = 0; i < 10; ++i) {
        const float a = kPi / 2 + static_cast<float>(i) * kPi / 5;
        const float r = i % 2 ? 0.4f : 1.0f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    float starArea = 0;
    // The shoelace formula, with j trailing i by one point. Starting j at the last point includes
    // the closing edge, and the counter-clockwise order keeps the area positive.
    for (size_t i = 0, j = star.size() - 1; i < star.size(); j = i++)
        starArea += (star[j].x * star[i].y - star[i].x * star[j].y) / 2;
    // The leftmost tip is at 90 + 72 = 162 degrees and a lowest one at 90 + 216 = 306 degrees. The
    // outline's y becomes the mesh's z, so starMinY is used as a z bound.
    const float starMinX = std::cos(kPi / 2 + 2 * kPi / 5), starMinY = std::sin(kPi / 2 + 6 * kPi / 5);

    // Oversized values are expected to be limited: a bevel of 1 on a 0.4 box becomes 0.2 and gives
    // a sphere, as does a capsule of radius 0.5 and height 0.6, with radius 0.3. Rings and
    // extrusions stand on y = 0, while the other solids are centred on it.
    return {
        {"bevelled box", meshes::bevelledBox({0.9f, 0.3f, 0.8f}, 0.08f), {-0.45f, -0.15f, -0.4f}, {0.45f, 0.15f, 0.4f},
         true, roundedBoxVolume({0.9f, 0.3f, 0.8f}, 0.08f), 0},
        {"bevelled box, odd steps", meshes::bevelledBox({1, 1, 1}, 0.2f, 5), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f},
         true, roundedBoxVolume({1, 1, 1}, 0.2f), 0},
        {"box without bevel", meshes::bevelledBox({2, 1, 3}, 0), {-1, -0.5f, -1.5f}, {1, 0.5f, 1.5f}, true, 6, 0},
        {"bevel larger than the box", meshes::bevelledBox({0.4f, 0.4f, 0.4f}, 1, 8), {-0.2f, -0.2f, -0.2f},
         {0.2f, 0.2f, 0.2f}, true, 4.0f / 3.0f * kPi * 0.008f, 0},
        {"sphere", meshes::sphere(0.5f), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true, 4.0f / 3.0f * kPi * 0.125f, 0},
        {"capsule", meshes::capsule(0.3f, 1.6f), {-0.3f, -0.8f, -0.3f}, {0.3f, 0.8f, 0.3f}, true,
         kPi * 0.09f * 1.0f + 4.0f / 3.0f * kPi * 0.027f, 0},
        {"capsule no taller than wide", meshes::capsule(0.5f, 0.6f), {-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}, true,
         4.0f / 3.0f * kPi * 0.027f, 0},
        {"cylinder", meshes::cylinder(0.5f, 2), {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true, kPi * 0.25f * 2, 0},
        {"cone", meshes::cone(1, 1.5f), {-1, -0.75f, -1}, {1, 0.75f, 1}, true, kPi * 1.5f / 3, 0},
        {"ring", meshes::ring(0.3f, 0.5f, 0.1f), {-0.5f, 0, -0.5f}, {0.5f, 0.1f, 0.5f}, true,
         kPi * (0.25f - 0.09f) * 0.1f, 0},
        {"ring with no hole", meshes::ring(0, 0.5f, 0.1f), {-0.5f, 0, -0.5f}, {0.5f, 0.1f, 0.5f}, true,
         kPi * 0.25f * 0.1f, 0},
        {"extruded L", meshes::extrudedShape(ell, 0.2f), {0, 0, 0}, {2, 0.2f, 2}, true, 3 * 0.2f, 0},
        {"extruded L given clockwise and closed", meshes::extrudedShape(ellClockwiseClosed, 0.2f), {0, 0, 0},
         {2, 0.2f, 2}, true, 3 * 0.2f, 0},
        {"extruded star", meshes::extrudedShape(star, 0.05f), {starMinX, 0, starMinY}, {-starMinX, 0.05f, 1}, true,
         starArea * 0.05f, 0},
        {"plane", meshes::plane(2, 3), {-1, 0, -1.5f}, {1, 0, 1.5f}, false, 0, 6},
        {"flat L", meshes::extrudedShape(ell, 0), {0, 0, 0}, {2, 0, 2}, false, 0, 3},
        {"flat ring", meshes::ring(0.3f, 0.5f, 0), {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, false, 0,
         kPi * (0.25f - 0.09f)},
    };
}

void expectNear(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST(Meshes, EveryGeneratorMakesSoundGeometry) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        // The order matters: the mesh must exist before it is dereferenced, and fatal checks end
        // the test before broken data is used further.
        ASSERT_TRUE(c.mesh);
        const MeshData& m = *c.mesh;
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.uvs.size(), m.positions.size());
        for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
        for (const Vec3& n : m.normals) ASSERT_NEAR(n.length(), 1.0f, 1e-4f);
        expectNear(m.boundsMin, c.boundsMin, "lower bound");
        expectNear(m.boundsMax, c.boundsMax, "upper bound");
    }
}

TEST(Meshes, ClosedShapesAreWatertightAndFaceOutward) {
    for (const auto& c : cases()) {
        if (!c.closed) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unmatchedEdges(*c.mesh), 0);
        const float v = signedVolume(*c.mesh);
        // A mesh with every triangle flipped still passes the edge check, so the sign is what
        // reveals it.
        EXPECT_GT(v, 0) << "inside out";
        // Polygons fall a little inside the curved shapes they stand for.
        EXPECT_NEAR(v, c.volume, c.volume * 0.04f);
    }
}

TEST(Meshes, FlatShapesFaceUpAndCoverTheirArea) {
    for (const auto& c : cases()) {
        if (c.closed) continue;
        SCOPED_TRACE(c.name);
        float area = 0;
        for (size_t t = 0; t < c.mesh->indices.size(); t += 3) {
            const Vec3 n = outwardNormal(*c.mesh, t);
            // A triangle without area has a zero normal and fails here too.
            EXPECT_GT(n.y, 0) << "triangle " << t / 3 << " faces down";
            // The cross product's length is the area of a parallelogram, twice that of the
            // triangle.
            area += n.length() / 2;
        }
        EXPECT_NEAR(area, c.upArea, c.upArea * 0.03f);
    }
}

// Shading uses the stored normals and culling uses the winding: they must agree on every face.
TEST(Meshes, NormalsAgreeWithTheWinding) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const MeshData& m = *c.mesh;
        int disagreeing = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            // The sum is not divided by three because only the sign of the dot product is used.
            const Vec3 mean = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
            // Zero counts as disagreement, so a triangle without area, or one whose normals lie
            // square to its face, is reported.
            if (dot(outwardNormal(m, t), mean) <= 0) ++disagreeing;
        }
        EXPECT_EQ(disagreeing, 0);
    }
}

TEST(Meshes, OutlinesWithoutAreaMakeNoTriangles) {
    // Empty, two-point and collinear outlines must still return a mesh, since the result is
    // dereferenced at once. The height of 1 means no side walls may be made either.
    EXPECT_TRUE(meshes::extrudedShape({}, 1)->indices.empty());
    EXPECT_TRUE(meshes::extrudedShape({{0, 0}, {1, 1}}, 1)->indices.empty());
    EXPECT_TRUE(meshes::extrudedShape({{0, 0}, {1, 1}, {2, 2}}, 1)->indices.empty());
}

} // namespace
} // namespace quarro
