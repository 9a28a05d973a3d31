// The 3D renderer's frame: lit meshes under the scene's camera, the sky, soft shadows and particles,
// gathered from the scene and drawn in GLES 3.0. Its GL resources are in scene_renderer_gl.cpp, the
// comparison with the frame last drawn in scene_renderer_changes.cpp.
#include "platform/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/effects.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "platform/gl_util.h"
#include "platform/scene_renderer_state.h"

namespace quarro {

using namespace scene3d;

namespace {

// Points a mesh's instance attributes (its vertex array must be bound) at instance `first` onward.
void pointInstances(GLuint buffer, size_t first) {
    // glVertexAttribPointer records whichever buffer is bound to GL_ARRAY_BUFFER at the time of
    // the call, so this bind has to come first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Instance));
    // GLES 3.0 has no draw call that takes a first instance, so a batch is selected by shifting
    // the attribute pointers instead. Instance 5 starts at byte 5 * 128 = 640.
    const size_t base = first * sizeof(Instance);
    auto at = [&](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    // One attribute per matrix column, 16 bytes apart: column 2 of the model is read 32 bytes into
    // the instance.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, model) + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, normalMatrix) + c * 3 * sizeof(float)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    glVertexAttribPointer(11, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emission)));
}

// Items that share mesh, texture and facing draw together, one instanced call each.
bool sameBatch(const DrawItem& a, const DrawItem& b) {
    // Drawing compares neighbours only, so equal items join a batch just when the sort in
    // prepare() has put them side by side.
    return a.mesh == b.mesh && a.texture == b.texture && a.mirrored == b.mirrored;
}

// The inverse transpose of the model's 3x3 part, which keeps normals square to surfaces under
// uneven scale; columns are the cofactors over the determinant.
std::array<float, 9> normalMatrix(const Mat4& m, float& det) {
    const Vec3 c0{m.at(0, 0), m.at(1, 0), m.at(2, 0)};
    const Vec3 c1{m.at(0, 1), m.at(1, 1), m.at(2, 1)};
    const Vec3 c2{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
    // The sign is kept for the caller: a negative determinant means that the matrix mirrors, which
    // prepare() uses to choose the facing.
    det = dot(c0, cross(c1, c2));
    // A model squashed flat has no inverse; it gets a zero matrix here instead of infinities.
    const float inv = std::abs(det) > 1e-12f ? 1.0f / det : 0.0f;
    // For a scale of (2, 1, 1) the determinant is 2 and the columns come out as (0.5, 0, 0), (0,
    // 1, 0) and (0, 0, 1), so a normal's x part is halved where the surface is stretched double.
    // The shader normalizes the length afterwards.
    const Vec3 a = cross(c1, c2) * inv, b = cross(c2, c0) * inv, c = cross(c0, c1) * inv;
    return {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
}

// Alpha is blended along with the colour, which lets particles fade out. t is not clamped here;
// addParticles passes a value from 0 to 1.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() = default;

// Instance data for every item of the frame, opaque ones first, in drawing order; render() uploads it.
void SceneRenderer::State::fillInstances() {
    // The three lists are cleared and filled together so that their indices keep matching.
    instances.clear();
    instanceMeshes.clear();
    instanceLooks.clear();
    for (const auto* list : {&opaque, &transparent})
        for (const DrawItem& item : *list) {
            Instance in;
            // The facing is already settled in item.mirrored, so the determinant is not used here.
            float det = 0;
            in.model = item.model.m;
            in.normalMatrix = normalMatrix(item.model, det);
            // Items without a material were dropped in prepare(), so this pointer is not null.
            const Material& mat = *item.renderer->material;
            in.color = mat.color;
            // The emission's alpha is its strength, so a glow can fade out.
            in.emission[0] = mat.emission.r * mat.emission.a;
            in.emission[1] = mat.emission.g * mat.emission.a;
            in.emission[2] = mat.emission.b * mat.emission.a;
            instances.push_back(in);
            instanceMeshes.push_back(item.mesh);
            instanceLooks.emplace_back(item.texture, item.mirrored);
        }
}

// Draws a sorted list, one instanced call for each run of matching neighbours. `firstInstance` is
// where the list begins in the instance buffer. With 4 and the items A, A, B it draws two copies
// of A from instance 4 and one B from instance 6. The mesh program must be in use and the frame
// uploaded.
void SceneRenderer::State::drawItems(const std::vector<DrawItem>& items, size_t firstInstance) {
    // 0 is not a name that glGenTextures hands out, so the first item binds its texture and sets
    // uTextured whatever earlier drawing left behind.
    GLuint boundTexture = 0;
    for (size_t i = 0; i < items.size();) {
        size_t end = i + 1;
        while (end < items.size() && sameBatch(items[i], items[end])) ++end;
        const DrawItem& item = items[i];
        // A mirroring scale turns the winding over; the front face follows it.
        glFrontFace(item.mirrored ? GL_CW : GL_CCW);
        if (item.texture != boundTexture) {
            boundTexture = item.texture;
            glBindTexture(GL_TEXTURE_2D, boundTexture);
            glUniform1i(mesh.textured, item.texture != whiteTexture);
        }
        // Must come before pointInstances(), which changes the pointers of whichever vertex array
        // is bound.
        glBindVertexArray(item.mesh->vao);
        pointInstances(instanceVbo, firstInstance + i);
        glDrawElementsInstanced(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(end - i));
        i = end;
    }
    // The sky and the shadows are drawn with culling on and count on the usual winding, so a
    // mirrored last batch must not leave its setting behind.
    glFrontFace(GL_CCW);
}

// The corners are computed from gl_VertexID: vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1,
// 3), which covers the screen. No attributes are read, so an empty vertex array is bound. The
// triangle sits at depth 1, so the depth test must accept equal values.
void SceneRenderer::State::drawSky() {
    glUseProgram(sky.id);
    glUniform3f(sky.top, skyTop.r, skyTop.g, skyTop.b);
    glUniform3f(sky.bottom, skyBottom.r, skyBottom.g, skyBottom.b);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Sends the prepared lists to the GPU on the first render() after a prepare(); further calls
// return at once until prepare() clears the flag.
void SceneRenderer::State::uploadFrame() {
    if (uploaded) return;
    uploaded = true;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(),
                 GL_STREAM_DRAW);
    // Shadows and particles share one buffer, so both must be in place before either is drawn.
    // Particles begin at vertex shadows.size(), the offset that render() passes to drawSpots().
    spots.assign(shadows.begin(), shadows.end());
    spots.insert(spots.end(), particles.begin(), particles.end());
    if (!spots.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, spotVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(spots.size() * sizeof(SpotVertex)), spots.data(),
                     GL_STREAM_DRAW);
    }
}

// `first` and `count` are in vertices, six to a spot. The spot program must already be in use,
// because glUniform1f writes to the current program.
void SceneRenderer::State::drawSpots(size_t first, size_t count, float core) {
    if (count == 0) return;
    glBindVertexArray(spotVao);
    glUniform1f(spot.core, core);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
}

// Adds a flat quad under an object, level with the lowest point of its mesh. The height comes from
// the object itself and not from whatever ground is below it, so a lifted object takes its blob
// along.
void SceneRenderer::State::addShadow(const DrawItem& item) {
    const Mat4& m = item.model;
    const Vec3 bottom = m.transformPoint({item.mesh->centre.x, item.mesh->bottom, item.mesh->centre.z});
    const Vec3 centre = m.transformPoint(item.mesh->centre);
    // The lengths of the model's x and z columns are its scales along those axes. The larger one
    // widens the blob: a scale of (2, 1, 3) triples shadowRadius, and the height has no influence.
    const float spread = std::max(Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)}.length(),
                                  Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)}.length());
    const float radius = item.renderer->shadowRadius * spread;
    // The blob slides a little with the light, more for taller objects.
    const float rise = std::max(centre.y - bottom.y, 0.0f);
    // The floor of 0.3 limits how far a low light can push the blob and avoids dividing by zero
    // when the light is level. With a direction of (0.6, -0.8, 0) and a rise of 1, the blob shifts
    // by 0.6 / 0.8 * 0.5 = 0.375 along x.
    const float down = std::max(-lightDirection.y, 0.3f);
    const Vec3 c{bottom.x + lightDirection.x / down * rise * 0.5f, bottom.y + kShadowLift,
                 bottom.z + lightDirection.z / down * rise * 0.5f};
    const Color shade{0, 0, 0, kShadowAlpha * std::min(item.renderer->material->color.a, 1.0f)};
    const SpotVertex a{{c.x - radius, c.y, c.z - radius}, {-1, -1}, shade};
    const SpotVertex b{{c.x + radius, c.y, c.z - radius}, {1, -1}, shade};
    const SpotVertex d{{c.x + radius, c.y, c.z + radius}, {1, 1}, shade};
    const SpotVertex e{{c.x - radius, c.y, c.z + radius}, {-1, 1}, shade};
    // Two triangles, a b d and a d e. The corner order sets the winding, and it matters here
    // because render() draws shadows with back faces culled.
    shadows.insert(shadows.end(), {a, b, d, a, d, e});
}

// Adds one quad per particle, spanned by the camera's right and up directions so that it faces the
// viewer. p.size is half a side: the quad is twice that across.
void SceneRenderer::State::addParticles(const ParticleEffect& effect, Vec3 right, Vec3 up) {
    for (const auto& p : effect.particles()) {
        // An age of 0.5 in a life of 2 gives 0.25, a quarter of the way from the start colour to
        // the end colour. A particle with no lifetime shows the end colour, which also avoids
        // dividing by zero.
        const float t = p.life > 0 ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
        const Color c = mix(effect.startColor, effect.endColor, t);
        const Vec3 r = right * p.size, u = up * p.size;
        const SpotVertex a{p.position - r - u, {-1, -1}, c};
        const SpotVertex b{p.position + r - u, {1, -1}, c};
        const SpotVertex d{p.position + r + u, {1, 1}, c};
        const SpotVertex e{p.position - r + u, {-1, 1}, c};
        particles.insert(particles.end(), {a, b, d, a, d, e});
    }
}

// Passing exact as true gives the frame its own digest even where the motion is too small to see.
void SceneRenderer::draw(Scene& scene, int width, int height) {
    prepare(scene, width, height, true);
    render();
}

// Works out a frame without drawing it and returns its digest; equal digests let a caller keep the
// picture it has. With `exact` false, a change too small to show also returns the last drawn
// digest. The result is 0 when there is no state or the size is not positive. New meshes and
// textures are uploaded here, so the GL context must be current.
uint64_t SceneRenderer::prepare(Scene& scene, int width, int height, bool exact) {
    if (!state_) return 0;
    State& s = *state_;
    s.uploaded = false;
    // Stored before the size check, so that a render() after a rejected size sees it and returns
    // as well.
    s.width = width;
    s.height = height;
    if (width <= 0 || height <= 0) return 0;
    if (++s.frame % 300 == 0) s.dropExpired();

    // The camera, the light and the drawables of this frame, from the scene's lists of them by type.
    const Camera* camera = nullptr;
    const Light* light = nullptr;
    s.effects.clear();
    s.opaque.clear();
    s.transparent.clear();
    for (const MeshRenderer* r : scene.componentsOf<MeshRenderer>()) {
        // The order matters: the mesh pointer is tested before its indices are read.
        if (!r->isActive() || !r->visible || !r->mesh || r->mesh->indices.empty() || !r->material) continue;
        DrawItem item{r, s.upload(r->mesh), s.texture(r->material->texture), r->object().worldMatrix()};
        if (item.mesh->indexCount == 0) continue;
        float det = 0;
        // Called for the determinant alone; fillInstances() computes the matrix itself again after
        // sorting.
        normalMatrix(item.model, det);
        item.mirrored = det < 0;
        (r->material->transparent() ? s.transparent : s.opaque).push_back(item);
    }
    // The active camera with the greatest depth wins, and on a tie the first in the list stays.
    for (const Camera* cam : scene.componentsOf<Camera>())
        if (cam->isActive() && (!camera || cam->depth > camera->depth)) camera = cam;
    // One light is supported: the first active one.
    for (const Light* l : scene.componentsOf<Light>())
        if (l->isActive()) {
            light = l;
            break;
        }
    for (const ParticleEffect* e : scene.componentsOf<ParticleEffect>())
        if (e->isActive() && e->isPlaying() && !e->particles().empty()) s.effects.push_back(e);

    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Without a camera the scene is seen from above and in front, as the board is in the game.
    const Mat4 cameraWorld = camera ? camera->object().worldMatrix() : Mat4::trs({0, 8, -10}, {38.66f, 0, 0}, {1, 1, 1});
    const Camera& cam = camera ? *camera : s.fallbackCamera;
    const Light& sun = light ? *light : s.fallbackLight;
    const Mat4 view = cameraWorld.inverse();
    s.viewProjection = cam.projection(aspect) * view;
    s.eye = cameraWorld.transformPoint({});
    // Cameras look along their own +z axis.
    const Vec3 forward = cameraWorld.transformVector({0, 0, 1}).normalized();
    // The direction in which the light travels; render() negates it because the shader wants the
    // way towards the light.
    s.lightDirection = sun.direction.normalized();
    s.clearColor = cam.clearColor;
    s.skyTop = cam.skyTop;
    s.skyBottom = cam.skyBottom;
    s.lightColor = sun.color;
    s.ambient = clamp01(sun.ambient);

    // Distance from the eye along the viewing direction, measured at the centre of the bounds. It
    // is negative for things behind the camera.
    for (auto* list : {&s.opaque, &s.transparent})
        for (auto& item : *list) item.depth = dot(item.model.transformPoint(item.mesh->centre) - s.eye, forward);
    // Opaque batches together, each front to back; see-through things strictly back to front.
    std::sort(s.opaque.begin(), s.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        // The order of the addresses has no meaning of its own; it only brings equal meshes
        // together. Depth decides last, and drawing near items first lets the depth test reject
        // hidden pixels behind them.
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
        return a.depth < b.depth;
    });
    // Depth alone counts here, since blending depends on the order. Equal items share a batch only
    // if they happen to be neighbours.
    std::sort(s.transparent.begin(), s.transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

    // Has to follow both sorts: drawItems() finds an item's instance by its position in the list.
    s.fillInstances();
    s.shadows.clear();
    for (const auto* list : {&s.opaque, &s.transparent})
        for (const auto& item : *list)
            if (item.renderer->castsShadow) s.addShadow(item);
    s.particles.clear();
    // The first two rows of the view matrix are the camera's right and up axes in world space, as
    // long as the camera is not scaled.
    const Vec3 right{view.at(0, 0), view.at(0, 1), view.at(0, 2)};
    const Vec3 up{view.at(1, 0), view.at(1, 1), view.at(1, 2)};
    for (const auto* e : s.effects) s.addParticles(*e, right, up);
    // Taken last, once all the lists it covers are filled.
    s.digest = s.fingerprint();
    // Slow ambient motion (breathing figures, a drifting tint) is drawn again only once it has moved
    // far enough to show, half a pixel or half a colour step; until then the frame keeps the digest
    // of what was last drawn, so the frame on screen stands.
    if (!exact && s.drawn.valid && s.digest != s.drawn.digest && s.layout() == s.drawn.layout && s.barelyMoved())
        s.digest = s.drawn.digest;
    return s.digest;
}

// Draws what prepare() left behind: opaque meshes, sky, shadows, transparent meshes and particles,
// in that order. It may be called several times for one prepare(). The scissor test is left alone,
// so a box set by the caller limits both the clear and the drawing.
void SceneRenderer::render() {
    if (!state_ || state_->width <= 0 || state_->height <= 0) return;
    State& s = *state_;
    // The whole prepared frame is copied for later comparison. Assigning to the existing vectors
    // reuses their storage once they are large enough.
    s.drawn.valid = true;
    s.drawn.digest = s.digest;
    s.drawn.layout = s.layout();
    s.drawn.instances = s.instances;
    s.drawn.meshes = s.instanceMeshes;
    s.drawn.looks = s.instanceLooks;
    s.drawn.shadows = s.shadows;
    s.drawn.particles = s.particles;
    s.drawn.width = s.width;
    s.drawn.height = s.height;
    s.drawn.viewProjection = s.viewProjection;
    s.drawn.eye = s.eye;
    s.drawn.lightDirection = s.lightDirection;
    s.drawn.clearColor = s.clearColor;
    s.drawn.skyTop = s.skyTop;
    s.drawn.skyBottom = s.skyBottom;
    s.drawn.lightColor = s.lightColor;
    s.drawn.ambient = s.ambient;
    glViewport(0, 0, s.width, s.height);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // glClear obeys the colour and depth masks, so both must be open before the clear below.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(s.clearColor.r, s.clearColor.g, s.clearColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);

    s.uploadFrame();
    glUseProgram(s.mesh.id);
    glUniformMatrix4fv(s.mesh.viewProjection, 1, GL_FALSE, s.viewProjection.m.data());
    glUniform3f(s.mesh.toLight, -s.lightDirection.x, -s.lightDirection.y, -s.lightDirection.z);
    glUniform3f(s.mesh.lightColor, s.lightColor.r, s.lightColor.g, s.lightColor.b);
    glUniform1f(s.mesh.ambient, s.ambient);
    glUniform3f(s.mesh.eye, s.eye.x, s.eye.y, s.eye.z);
    s.drawItems(s.opaque, 0);

    // From here on things are tested against the depth of the opaque meshes but do not write their
    // own, so overlapping blended surfaces do not cut holes into each other.
    glDepthMask(GL_FALSE);
    // The cleared depth is 1 and the sky lies at exactly 1, so GL_LESS would reject it.
    glDepthFunc(GL_LEQUAL);
    s.drawSky();

    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: alpha 0.5 over 1 gives 0.5
    // + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!s.shadows.empty()) {
        glUseProgram(s.spot.id);
        glUniformMatrix4fv(s.spot.viewProjection, 1, GL_FALSE, s.viewProjection.m.data());
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative values pull the blobs towards the viewer in depth, in addition to kShadowLift,
        // which alone may be too little at a distance or a flat angle.
        glPolygonOffset(-1, -2);
        s.drawSpots(0, s.shadows.size(), 0.4f);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    if (!s.transparent.empty()) {
        glUseProgram(s.mesh.id);
        // The transparent instances follow the opaque ones in the buffer. The mesh program still
        // holds the uniforms set above, so they are not sent again.
        s.drawItems(s.transparent, s.opaque.size());
    }

    if (!s.particles.empty()) {
        // With culling off the winding of the particle quads does not matter.
        glDisable(GL_CULL_FACE);
        glUseProgram(s.spot.id);
        glUniformMatrix4fv(s.spot.viewProjection, 1, GL_FALSE, s.viewProjection.m.data());
        s.drawSpots(s.shadows.size(), s.particles.size(), 0.35f);
    }

    // The interface draws next; it starts from plain 2D state.
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(0);
}

} // namespace quarro
