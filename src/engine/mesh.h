// Meshes built in code: geometry kept in the engine, drawn by the platform, referred to by handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace quarro {

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices; // triangles, counter-clockwise seen from outside
    Vec3 boundsMin{}, boundsMax{};
    void computeBounds();
};

// Shared, immutable geometry; a null mesh draws nothing.
using MeshHandle = std::shared_ptr<const MeshData>;

namespace meshes {
// A box of the given size centred on the origin, with its edges rounded by `bevel`.
MeshHandle bevelledBox(Vec3 size, float bevel, int bevelSegments = 3);
MeshHandle sphere(float radius, int rings = 16, int segments = 24);
// Upright along y, centred on the origin, total height including the caps.
MeshHandle capsule(float radius, float height, int rings = 8, int segments = 20);
MeshHandle cylinder(float radius, float height, int segments = 24);
MeshHandle cone(float radius, float height, int segments = 24);
// Flat in x/z, facing +y, centred on the origin.
MeshHandle plane(float width, float depth);
// A flat shape in x/z (points counter-clockwise seen from above), raised to `height` above y = 0.
// Used for the symbols on the faces of pieces; the outline must be simple (not self-crossing).
MeshHandle extrudedShape(const std::vector<Vec2>& outline, float height);
// A flat ring in x/z between two radii, raised to `height`.
MeshHandle ring(float innerRadius, float outerRadius, float height, int segments = 32);
} // namespace meshes

} // namespace quarro
