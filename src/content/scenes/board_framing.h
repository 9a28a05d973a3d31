// Keeps a scene's camera framed on its board, for boards of any size and screens of any shape.
#pragma once

#include "board/preview_camera.h"
#include "engine/object.h"
#include "engine/render.h"

#include <cstdint>
#include <functional>

namespace quarro {

// The sun over a board seen along its diagonal: from behind the viewer's left shoulder, so the two
// sides of the pieces that face the camera read as two shades.
inline constexpr Vec3 kBoardLightDirection{0.3f, -1.0f, 0.65f};

struct BoardSize {
    int32_t width = 0, height = 0;
};

// Each frame, since the board is known only once its level is read and the window may change shape:
// the camera looks along the board's diagonal from far enough to see all of it, with the margins of
// `landscape` on screens wider than tall and of `portrait` otherwise.
class BoardFraming : public Component {
  public:
    Handle<Camera> camera;
    Handle<GameObject> board;
    std::function<BoardSize()> size;
    BoardView landscape;
    BoardView portrait;

    void update(float) override;
};

} // namespace quarro
