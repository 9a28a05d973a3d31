// Where a board's camera stands so that a whole board of any size is in view.
#pragma once

#include "engine/math.h"

#include <cstdint>

namespace quarro {

struct CameraPose {
    Vec3 position;
    Vec3 euler;         // degrees
    float distance = 0; // from the board's centre, along the view
};

// The board is seen along its diagonal: its rows and columns run diagonally across the screen, the
// first row's side toward the upper left and the last column's side toward the upper right, so each
// of the four moves is one of the four diagonal swipes.
inline constexpr float kBoardViewYaw = 45;
inline constexpr float kBoardViewPitch = 50;

struct BoardView {
    float pitchDegrees = kBoardViewPitch; // how far the camera looks down
    float yawDegrees = kBoardViewYaw;     // turn about the vertical from looking along +z
    // Share of the view's half width and half height left free on each side.
    float marginX = 0.1f;
    float marginY = 0.1f;
};

// Three-quarter view of a board of `width` × `height` cells whose first cell sits at `boardOrigin`:
// far enough that every piece (a unit cube round its cell) and a character standing on it is inside the
// view with the margins left free, for a perspective camera of vertical field of view `fovYDegrees`
// on a screen of the given aspect (width / height).
CameraPose frameBoard(Vec3 boardOrigin, int32_t width, int32_t height, float fovYDegrees, float aspect,
                      const BoardView& view);

// The same along the board's diagonal, with one margin on both axes.
inline CameraPose frameBoard(Vec3 boardOrigin, int32_t width, int32_t height, float fovYDegrees, float aspect,
                             float pitchDegrees = kBoardViewPitch, float margin = 0.1f) {
    return frameBoard(boardOrigin, width, height, fovYDegrees, aspect,
                      BoardView{pitchDegrees, kBoardViewYaw, margin, margin});
}

} // namespace quarro
