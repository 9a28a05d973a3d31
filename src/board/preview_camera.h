// Where the preview's camera stands so that a whole board of any size is in view.
#pragma once

#include "engine/math.h"

#include <cstdint>

namespace quarro {

struct CameraPose {
    Vec3 position;
    Vec3 euler;         // degrees
    float distance = 0; // from the board's centre, along the view
};

// Three-quarter view of a board of `width` × `height` cells whose first cell sits at `boardOrigin`:
// the camera stands above the last row's side and looks down by `pitchDegrees`, far enough that
// every piece (a unit cube round its cell) is inside the view with `margin` (a share of the
// view's half size) left free on each side, for a perspective camera of vertical field of view
// `fovYDegrees` on a screen of the given aspect (width / height).
CameraPose frameBoard(Vec3 boardOrigin, int32_t width, int32_t height, float fovYDegrees, float aspect,
                      float pitchDegrees = 50, float margin = 0.1f);

} // namespace quarro
