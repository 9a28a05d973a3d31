// What a piece is doing, as one value: breaking, fading, travelling, flashing.
#pragma once

#include "engine/math.h"

namespace quarro {

// Everything about a piece that play changes and a board state keeps, beside its health and shown
// flag (which are its `CubeInfo`'s): the piece's code reads and writes these fields as its own
// (`CubeBase` is one), a board state copies the whole struct, and putting a state back is one
// assignment. A field the rules change belongs here, and is then taken back by an undo and carried by
// the solver's and the dead-end watch's board copies without being written anywhere else. The
// piece's place is its object's; its looks are its materials'; its journey's waypoints are shared
// records and stay on `CubeBase`.
struct CubeState {
    // Where the journey last went from.
    Vec3 lastPosition{};
    // The crumbling after a lost level starts after this many seconds.
    float killingDelay = 0;
    // The hint flash's tint (green and blue) as it pulses.
    float defaultColorGB = 1;
    // Broken: sinking and fading away.
    bool falling = false;
    bool isDied = false;
    // Crumbling after a lost level.
    bool killing = false;
    // Fading out where it stands.
    bool cubeHideAnim = false;
    // Travelling between waypoints; `cubeSourceMoved` once the board has been told of its arrival
    // near the waypoint it approaches.
    bool moving = false;
    bool cubeSourceMoved = false;
    // The hint flash, and whether its tint is on the way to red.
    bool isFlashing = false;
    bool flashRoute = true;
    bool operator==(const CubeState&) const = default;
};

} // namespace quarro
