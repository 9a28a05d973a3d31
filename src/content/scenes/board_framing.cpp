// Framing the board of a scene.
#include "content/scenes/board_framing.h"

#include "engine/engine.h"

#include <algorithm>

namespace quarro {

// Recomputes the camera pose each frame from the board's size and origin and the window's shape.
// Nothing happens until camera and size are set and both dimensions are positive. A square window
// counts as landscape.
void BoardFraming::update(float) {
    if (!camera || !size) return;
    const BoardSize cells = size();
    if (cells.width <= 0 || cells.height <= 0) return;
    const Screen& screen = engine().screen();
    const float aspect =
        screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1;
    const Vec3 origin = board ? board->worldPosition() : Vec3{};
    const CameraPose pose = frameBoard(origin, cells.width, cells.height, camera->fieldOfView, aspect,
                                       aspect >= 1 ? landscape : portrait);
    camera->object().localPosition = pose.position;
    camera->object().localEuler = pose.euler;
    // The far plane only ever grows, so a large board is not cut off.
    camera->farClip = std::max(camera->farClip, pose.distance * 3);
}

} // namespace quarro
