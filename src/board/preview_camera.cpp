// Fitting a board into a perspective view.
#include "board/preview_camera.h"

#include <algorithm>
#include <cmath>

namespace quarro {

CameraPose frameBoard(Vec3 boardOrigin, int32_t width, int32_t height, float fovYDegrees, float aspect,
                      float pitchDegrees, float margin) {
    constexpr float degToRad = 3.14159265f / 180.0f;
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    const Vec3 centre = boardOrigin + Vec3{(w - 1) / 2, 0, -(h - 1) / 2};

    const float pitch = pitchDegrees * degToRad;
    const Vec3 forward{0, -std::sin(pitch), std::cos(pitch)};
    const Vec3 up{0, std::cos(pitch), std::sin(pitch)};
    const Vec3 right{1, 0, 0};
    const float keep = std::clamp(1 - margin, 0.05f, 1.0f);
    const float tanY = std::tan(fovYDegrees * degToRad / 2) * keep;
    const float tanX = std::tan(fovYDegrees * degToRad / 2) * std::max(aspect, 0.01f) * keep;

    // A corner at offset p from the centre is seen at (p·right, p·up) and depth p·forward + d,
    // so it is inside the view once d ≥ |p·right| / tanX − p·forward (likewise vertically).
    float distance = 0;
    for (float x : {-w / 2, w / 2})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-h / 2, h / 2}) {
                const Vec3 p{x, y, z};
                const float depth = dot(p, forward);
                distance = std::max(
                    {distance, std::abs(dot(p, right)) / tanX - depth, std::abs(dot(p, up)) / tanY - depth});
            }
    return {centre - forward * distance, {pitchDegrees, 0, 0}, distance};
}

} // namespace quarro
