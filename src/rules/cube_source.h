// The waypoint records of a travelling piece, shared by the piece, its rider and the board controller.
#pragma once

#include "engine/math.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quarro {

// One waypoint: a level cell and where that cell lies in the level file, whatever stands there now.
struct CubeSource {
    CubeSource(int32_t id, Vec3 pos) : cubeId(id), position(pos) {}
    int32_t cubeId;
    Vec3 position;
};

// A journey's waypoints. The records are shared by the travelling piece and the character riding
// it: when the piece stops it overwrites its current waypoint's position with `noPosition`, and a
// rider heading for the same record takes that as the end of its ride.
using CubeSourceList = std::vector<std::shared_ptr<CubeSource>>;

// "Nowhere": the position of a finished waypoint, and of a level cell that does not exist.
inline constexpr Vec3 noPosition{-std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};

// A travelling piece's report as it nears a waypoint: its own id and the waypoint cell's id.
struct SourceDestionationId {
    SourceDestionationId(int32_t source, int32_t destination) : sId(source), dId(destination) {}
    int32_t sId;
    int32_t dId;
};

} // namespace quarro
