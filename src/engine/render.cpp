// Materials and the camera's matrices.
#include "engine/render.h"

namespace quarro {

float Material::getFloat(const std::string& name, float fallback) const {
    auto it = floats_.find(name);
    // A miss returns the fallback without storing it, so hasFloat still answers false afterwards.
    return it == floats_.end() ? fallback : it->second;
}

Color Material::getColor(const std::string& name, Color fallback) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}

Mat4 Camera::view() const { return object().worldMatrix().inverse(); }

Mat4 Camera::projection(float aspect) const {
    return orthographic ? Mat4::orthographic(orthographicHalfHeight, aspect, nearClip, farClip)
                        : Mat4::perspective(fieldOfView, aspect, nearClip, farClip);
}

Vec3 Camera::worldToScreen(Vec3 world, float width, float height) const {
    // The view matrix stands on the right so it acts on the point first; a zero height takes
    // aspect 1.
    const Mat4 m = projection(height > 0 ? width / height : 1) * view();
    float clip[4];
    for (int row = 0; row < 4; ++row)
        clip[row] = m.at(row, 0) * world.x + m.at(row, 1) * world.y + m.at(row, 2) * world.z + m.at(row, 3);
    const float w = clip[3];
    // Leaves before the divide by w; x and y carry no position here, so callers must check z
    // first.
    if (w <= 0) return {0, 0, w};
    // An x of 0.5 after the divide, on a width of 800, gives (0.5 + 1) / 2 * 800 = 600.
    return {(clip[0] / w + 1) / 2 * width, (clip[1] / w + 1) / 2 * height, w};
}

} // namespace quarro
