// The scene renderer's GL resources: its three programs, and the meshes and textures it uploads.
#include "platform/scene_renderer.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/gl_util.h"
#include "platform/scene_renderer_state.h"

namespace quarro {

using namespace scene3d;

namespace {

// Lit per vertex: under a sun the flat faces come out exact and the rounded edges smooth, and the
// software rasteriser of the test machines spends its time on pixels, so they stay cheap. Each
// instance brings its own matrices and material. Half of the light is diffuse over the ambient
// share; a faint highlight keeps the bevels readable from the game's three-quarter view.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormalMatrix;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec3 iEmission;
uniform mat4 uViewProjection;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uEye;
out vec4 vLit;
out vec3 vAdded;
out vec2 vUv;
void main() {
    vec4 world = iModel * vec4(aPosition, 1.0);
    vec3 n = normalize(iNormalMatrix * aNormal);
    float diffuse = max(dot(n, uToLight), 0.0);
    vec3 h = normalize(uToLight + normalize(uEye - world.xyz));
    float specular = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), 40.0) * 0.18 : 0.0;
    vLit = vec4(iColor.rgb * uLightColor * (uAmbient + (1.0 - uAmbient) * diffuse), iColor.a);
    vAdded = uLightColor * specular + iEmission;
    vUv = aUv;
    gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(
in vec4 vLit;
in vec3 vAdded;
in vec2 vUv;
uniform bool uTextured;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 t = uTextured ? texture(uTexture, vec2(vUv.x, 1.0 - vUv.y)) : vec4(1.0);
    fragColor = vec4(vLit.rgb * t.rgb + vAdded, vLit.a * t.a);
}
)";

// The sky: one triangle over the whole screen at the far plane, drawn after the opaque meshes so
// that only the pixels nothing covered get shaded.
const char* kSkyVertex = R"(
uniform vec3 uTop;
uniform vec3 uBottom;
out vec3 vColor;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vColor = mix(uBottom, uTop, corner.y); // the screen spans corner.y 0 to 1; the tip beyond it extrapolates
    gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Round soft spots: the shadow blobs on the ground and the particles facing the camera.
const char* kSpotVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kSpotFragment = R"(
in vec2 vCorner;
in vec4 vColor;
uniform float uCore;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float a = vColor.a * (1.0 - smoothstep(uCore, 1.0, r));
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

} // namespace

SceneRenderer::State::~State() {
    for (auto& [key, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [key, t] : textures) glDeleteTextures(1, &t.texture);
    glDeleteTextures(1, &whiteTexture);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteProgram(sky.id);
    glDeleteVertexArrays(1, &spotVao);
    glDeleteBuffers(1, &spotVbo);
    glDeleteProgram(mesh.id);
    glDeleteProgram(spot.id);
}

bool SceneRenderer::init(std::string& error) {
    auto s = std::make_unique<State>();
    s->mesh.id = gl::compileProgram(kMeshVertex, kMeshFragment, error);
    if (!s->mesh.id) return false;
    s->sky.id = gl::compileProgram(kSkyVertex, kSkyFragment, error);
    if (!s->sky.id) return false;
    s->spot.id = gl::compileProgram(kSpotVertex, kSpotFragment, error);
    if (!s->spot.id) return false;

    auto& m = s->mesh;
    m.viewProjection = glGetUniformLocation(m.id, "uViewProjection");
    m.textured = glGetUniformLocation(m.id, "uTextured");
    m.toLight = glGetUniformLocation(m.id, "uToLight");
    m.lightColor = glGetUniformLocation(m.id, "uLightColor");
    m.ambient = glGetUniformLocation(m.id, "uAmbient");
    m.eye = glGetUniformLocation(m.id, "uEye");
    m.texture = glGetUniformLocation(m.id, "uTexture");
    s->sky.top = glGetUniformLocation(s->sky.id, "uTop");
    s->sky.bottom = glGetUniformLocation(s->sky.id, "uBottom");
    s->spot.viewProjection = glGetUniformLocation(s->spot.id, "uViewProjection");
    s->spot.core = glGetUniformLocation(s->spot.id, "uCore");

    glGenBuffers(1, &s->instanceVbo);
    glGenVertexArrays(1, &s->emptyVao);
    glGenVertexArrays(1, &s->spotVao);
    glGenBuffers(1, &s->spotVbo);
    glBindVertexArray(s->spotVao);
    glBindBuffer(GL_ARRAY_BUFFER, s->spotVbo);
    constexpr auto stride = static_cast<GLsizei>(sizeof(SpotVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpotVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpotVertex, corner)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpotVertex, color)));
    glBindVertexArray(0);

    // Untextured items keep a plain white texture bound, so the sampler never reads nothing.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &s->whiteTexture);
    glBindTexture(GL_TEXTURE_2D, s->whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glUseProgram(m.id);
    glUniform1i(m.texture, 0);
    glUseProgram(0);
    std::string glError = gl::takeError();
    if (!glError.empty()) {
        error = "setting up the scene renderer: " + glError;
        return false;
    }
    state_ = std::move(s);
    return true;
}

const GpuMesh* SceneRenderer::State::upload(const MeshHandle& handle) {
    auto it = meshes.find(handle.get());
    if (it != meshes.end()) {
        if (!it->second.source.expired()) return &it->second;
        // The address belongs to a new mesh now; the old buffers go.
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        meshes.erase(it);
    }
    const MeshData& data = *handle;
    GpuMesh g;
    g.source = handle;
    // Geometry made by hand elsewhere could point past its vertices; such a mesh draws nothing.
    const bool sound = std::all_of(data.indices.begin(), data.indices.end(),
                                   [&](uint32_t i) { return i < data.positions.size(); });
    g.indexCount = sound ? static_cast<GLsizei>(data.indices.size()) : 0;
    g.bottom = data.boundsMin.y;
    g.boundsMin = data.boundsMin;
    g.boundsMax = data.boundsMax;
    g.centre = (data.boundsMin + data.boundsMax) * 0.5f;

    // Interleaved position, normal, uv: one buffer per mesh, shared by every renderer that uses it.
    std::vector<float> vertices;
    vertices.reserve(data.positions.size() * 8);
    for (size_t i = 0; i < data.positions.size(); ++i) {
        const Vec3 p = data.positions[i];
        const Vec3 n = i < data.normals.size() ? data.normals[i] : Vec3{0, 1, 0};
        const Vec2 uv = i < data.uvs.size() ? data.uvs[i] : Vec2{};
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    for (GLuint a = kFirstInstanceAttribute; a <= kLastInstanceAttribute; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return &meshes.emplace(handle.get(), std::move(g)).first->second;
}

GLuint SceneRenderer::State::texture(const SpriteHandle& sprite) {
    if (!sprite || sprite->width <= 0 || sprite->height <= 0 ||
        sprite->rgba.size() < static_cast<size_t>(sprite->width) * static_cast<size_t>(sprite->height) * 4)
        return whiteTexture;
    auto it = textures.find(sprite.get());
    if (it != textures.end()) {
        if (!it->second.source.expired()) return it->second.texture;
        glDeleteTextures(1, &it->second.texture);
        textures.erase(it);
    }
    GpuTexture t;
    t.source = sprite;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // Row 0 is the top of the sprite and lands at t = 0; the shader flips v to match.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprite->width, sprite->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 sprite->rgba.data());
    // The smaller levels are averaged here: the sprites are small, and a software rasteriser would
    // first have to compile a shader of its own to make them, which the first frame would wait for.
    int w = sprite->width, h = sprite->height;
    std::vector<uint8_t> level = sprite->rgba, next;
    for (GLint mip = 1; w > 1 || h > 1; ++mip) {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        next.assign(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4, 0);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c) {
                    unsigned sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            const int sx = std::min(2 * x + dx, w - 1), sy = std::min(2 * y + dy, h - 1);
                            sum += level[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4 +
                                         static_cast<size_t>(c)];
                        }
                    next[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4 +
                         static_cast<size_t>(c)] = static_cast<uint8_t>((sum + 2) / 4);
                }
        glTexImage2D(GL_TEXTURE_2D, mip, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
        level.swap(next);
        w = nw;
        h = nh;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return textures.emplace(sprite.get(), std::move(t)).first->second.texture;
}

void SceneRenderer::State::dropExpired() {
    std::erase_if(meshes, [](const auto& entry) {
        const GpuMesh& m = entry.second;
        if (!m.source.expired()) return false;
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        return true;
    });
    std::erase_if(textures, [](const auto& entry) {
        if (!entry.second.source.expired()) return false;
        glDeleteTextures(1, &entry.second.texture);
        return true;
    });
}

} // namespace quarro
