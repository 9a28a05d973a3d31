// What changed between the frame the scene renderer prepared and the one it last drew: its digest,
// whether only slow motion too small to see happened, and the window part that differs.
#include "platform/scene_renderer.h"

#include <array>
#include <cmath>
#include <cstring>

#include "platform/fingerprint.h"
#include "platform/scene_renderer_state.h"

namespace quarro {

using namespace scene3d;

// The fingerprint without what barelyMoved() measures: the items and their batches, the view, the
// light's direction, the particles and the number of shadows.
uint64_t SceneRenderer::State::layout() const {
    Fingerprint f;
    f.add(width);
    f.add(height);
    f.add(viewProjection);
    f.add(eye);
    f.add(lightDirection);
    for (const auto* list : {&opaque, &transparent}) {
        f.add(list->size());
        for (const DrawItem& item : *list) {
            f.add(item.mesh->vao);
            f.add(item.texture);
            f.add(item.mirrored);
        }
    }
    f.add(shadows.size());
    f.add(particles);
    return f.value();
}

bool SceneRenderer::State::barelyMoved() const {
    constexpr float kPixel = 0.5f, kShade = 0.5f / 255.0f;
    auto near = [](Color a, Color b) {
        return std::abs(a.r - b.r) < kShade && std::abs(a.g - b.g) < kShade && std::abs(a.b - b.b) < kShade &&
               std::abs(a.a - b.a) < kShade;
    };
    if (!near(clearColor, drawn.clearColor) || !near(skyTop, drawn.skyTop) || !near(skyBottom, drawn.skyBottom) ||
        !near(lightColor, drawn.lightColor) || std::abs(ambient - drawn.ambient) >= kShade)
        return false;
    if (instances.size() != drawn.instances.size()) return false;
    const float halfW = 0.5f * static_cast<float>(width), halfH = 0.5f * static_cast<float>(height);
    auto onScreen = [&](const std::array<float, 16>& model, Vec3 p, Vec2& out) {
        Mat4 m;
        m.m = model;
        const Vec3 w = m.transformPoint(p);
        const Mat4& vp = viewProjection;
        const float cw = vp.at(3, 0) * w.x + vp.at(3, 1) * w.y + vp.at(3, 2) * w.z + vp.at(3, 3);
        if (cw <= 1e-4f) return false;
        const Vec3 c = vp.transformPoint(w);
        out = {c.x / cw * halfW, c.y / cw * halfH};
        return true;
    };
    for (size_t i = 0; i < instances.size(); ++i) {
        const Instance& now = instances[i];
        const Instance& then = drawn.instances[i];
        if (instanceMeshes[i] != drawn.meshes[i]) return false;
        if (!near(now.color, then.color)) return false;
        for (int c = 0; c < 3; ++c)
            if (std::abs(now.emission[c] - then.emission[c]) >= kShade) return false;
        if (now.model == then.model) continue;
        const GpuMesh& bounds = *instanceMeshes[i];
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p{corner & 1 ? bounds.boundsMax.x : bounds.boundsMin.x, corner & 2 ? bounds.boundsMax.y : bounds.boundsMin.y,
                         corner & 4 ? bounds.boundsMax.z : bounds.boundsMin.z};
            Vec2 a, b;
            if (!onScreen(now.model, p, a) || !onScreen(then.model, p, b)) return false;
            if (std::abs(a.x - b.x) >= kPixel || std::abs(a.y - b.y) >= kPixel) return false;
        }
    }
    return true;
}

// Everything render() sends: the layout above, and the colours, instances, shadows and particles.
uint64_t SceneRenderer::State::fingerprint() const {
    Fingerprint f;
    f.add(layout());
    f.add(lightColor);
    f.add(ambient);
    f.add(clearColor);
    f.add(skyTop);
    f.add(skyBottom);
    f.add(instances);
    f.add(shadows);
    f.add(particles);
    return f.value();
}

bool SceneRenderer::changedPart(PixelBox& part) const {
    part = {};
    if (!state_ || !state_->drawn.valid) return false;
    const State& s = *state_;
    const State::Drawn& d = s.drawn;
    if (s.width != d.width || s.height != d.height || !(s.viewProjection.m == d.viewProjection.m) || !(s.eye == d.eye) ||
        !(s.lightDirection == d.lightDirection) || !(s.clearColor == d.clearColor) || !(s.skyTop == d.skyTop) ||
        !(s.skyBottom == d.skyBottom) || !(s.lightColor == d.lightColor) || s.ambient != d.ambient)
        return false;
    if (s.instances.size() != d.instances.size() || s.shadows.size() != d.shadows.size()) return false;
    // Where a point lands in window pixels (GL's way up); false behind or at the eye.
    const Mat4& vp = s.viewProjection;
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    bool bounded = true;
    auto cover = [&](Vec3 p) {
        const float cw = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
        if (!(cw > 1e-4f)) {
            bounded = false;
            return;
        }
        const Vec3 c = vp.transformPoint(p);
        const float x = (c.x / cw * 0.5f + 0.5f) * w, y = (c.y / cw * 0.5f + 0.5f) * h;
        if (!(std::abs(x) < 1e6f && std::abs(y) < 1e6f)) {
            bounded = false;
            return;
        }
        constexpr float kMargin = 2;
        part = part.joined({static_cast<int>(std::floor(x - kMargin)), static_cast<int>(std::floor(y - kMargin)),
                            static_cast<int>(std::ceil(x + kMargin)), static_cast<int>(std::ceil(y + kMargin))});
    };
    auto coverMesh = [&](const std::array<float, 16>& model, const GpuMesh& mesh) {
        Mat4 m;
        m.m = model;
        for (int corner = 0; corner < 8; ++corner)
            cover(m.transformPoint({corner & 1 ? mesh.boundsMax.x : mesh.boundsMin.x,
                                    corner & 2 ? mesh.boundsMax.y : mesh.boundsMin.y,
                                    corner & 4 ? mesh.boundsMax.z : mesh.boundsMin.z}));
    };
    for (size_t i = 0; i < s.instances.size() && bounded; ++i) {
        const Instance& a = s.instances[i];
        const Instance& b = d.instances[i];
        if (s.instanceMeshes[i] == d.meshes[i] && s.instanceLooks[i] == d.looks[i] &&
            std::memcmp(&a, &b, sizeof(Instance)) == 0)
            continue;
        coverMesh(a.model, *s.instanceMeshes[i]);
        coverMesh(b.model, *d.meshes[i]);
    }
    // A spot is six vertices.
    for (size_t i = 0; i + 6 <= s.shadows.size() && bounded; i += 6) {
        if (std::memcmp(&s.shadows[i], &d.shadows[i], 6 * sizeof(SpotVertex)) == 0) continue;
        for (size_t v = i; v < i + 6; ++v) {
            cover(s.shadows[v].position);
            cover(d.shadows[v].position);
        }
    }
    if (bounded && (s.particles.size() != d.particles.size() ||
                    (!s.particles.empty() &&
                     std::memcmp(s.particles.data(), d.particles.data(), s.particles.size() * sizeof(SpotVertex)) != 0))) {
        for (const auto* list : {&s.particles, &d.particles})
            for (const SpotVertex& v : *list) cover(v.position);
    }
    if (!bounded) return false;
    part = part.clippedTo({0, 0, s.width, s.height});
    return true;
}

} // namespace quarro
