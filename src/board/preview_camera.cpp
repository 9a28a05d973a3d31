// Fitting a board into a perspective view.
#include "board/preview_camera.h"

#include <algorithm>
#include <cmath>

namespace quarro {

CameraPose frameBoard(Vec3 boardOrigin, int32_t width, int32_t height, float fovYDegrees, float aspect,
                      const BoardView& view) {
    constexpr float degToRad = 3.14159265f / 180.0f;
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    const Vec3 centre = boardOrigin + Vec3{(w - 1) / 2, 0, -(h - 1) / 2};

    const Vec3 euler{view.pitchDegrees, view.yawDegrees, 0};
    const Mat4 turn = Mat4::rotationEuler(euler);
    const Vec3 forward = turn.transformVector({0, 0, 1});
    const Vec3 up = turn.transformVector({0, 1, 0});
    const Vec3 right = turn.transformVector({1, 0, 0});
    const float halfTan = std::tan(fovYDegrees * degToRad / 2);
    const float tanY = halfTan * std::clamp(1 - view.marginY, 0.05f, 1.0f);
    const float tanX = halfTan * std::max(aspect, 0.01f) * std::clamp(1 - view.marginX, 0.05f, 1.0f);

    // A corner at offset p from the centre is seen at (p·right, p·up) and depth p·forward + d,
    // so it is inside the view once d ≥ |p·right| / tanX − p·forward (likewise vertically).
    // Pieces reach half a unit below the board's plane, characters about one above it.
    float distance = 0;
    for (float x : {-w / 2, w / 2})
        for (float y : {-0.5f, 1.0f})
            for (float z : {-h / 2, h / 2}) {
                const Vec3 p{x, y, z};
                const float depth = dot(p, forward);
                distance = std::max(
                    {distance, std::abs(dot(p, right)) / tanX - depth, std::abs(dot(p, up)) / tanY - depth});
            }
    return {centre - forward * distance, euler, distance};
}

} // namespace quarro
