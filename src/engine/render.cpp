// Materials and the camera's matrices.
#include "engine/render.h"

namespace quarro {

float Material::getFloat(const std::string& name, float fallback) const {
    auto it = floats_.find(name);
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

} // namespace quarro
