// The 3D renderer: lit meshes under the scene's camera, the sky, soft shadows and particles, in GLES 3.0.
#include "platform/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/effects.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "platform/fingerprint.h"
#include "platform/gl_util.h"

namespace quarro {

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

// The texture tints the lit colour only; the highlight and the emission are added afterwards, so a
// dark texture does not dim a glow. The output alpha is the material's times the texture's, and it
// affects the picture only where render() has blending on.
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

// Full strength inside uCore, then a smooth fall to nothing at radius 1. With uCore 0.4 a pixel at
// radius 0.7 is halfway along and gets half the alpha. The corners of the quad lie at radius 1.41,
// so they are discarded and the square reads as a disc.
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

// Darkness at the middle of a blob under an opaque object; addShadow scales it down by the
// material's alpha.
constexpr float kShadowAlpha = 0.5f;
constexpr float kShadowLift = 0.004f; // above the ground it lies on, against depth fighting

// The buffers of one mesh on the GPU, plus the bounds that shadows, depth sorting and motion
// checks need. It has no destructor of its own: whoever removes an entry must delete its three GL
// objects first, as upload(), dropExpired() and ~State() do.
struct GpuMesh {
    // The cache is keyed by the mesh's address, which can be reused after the mesh dies. An
    // expired source reveals that the entry belongs to the earlier mesh; a weak pointer does so
    // without keeping the geometry alive.
    std::weak_ptr<const MeshData> source;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    float bottom = 0;     // lowest y of the mesh, for the shadow
    Vec3 centre{};        // of the bounds
    Vec3 boundsMin{}, boundsMax{};
};

// Same scheme as GpuMesh: found by the sprite's address, checked through the weak pointer, and its
// GL texture deleted by whoever removes the entry.
struct GpuTexture {
    std::weak_ptr<const Sprite> source;
    GLuint texture = 0;
};

// One visible renderer in the current frame. `mesh` points into State::meshes, whose elements stay
// put when others are inserted but not when they are erased themselves. `renderer` is read only
// while prepare() runs; drawing needs just the mesh, texture and facing.
struct DrawItem {
    const MeshRenderer* renderer;
    const GpuMesh* mesh;
    GLuint texture;
    Mat4 model;
    float depth = 0;
    bool mirrored = false;
};

// What one drawn copy of a mesh brings along, read by the vertex shader at attributes 3 to 11.
struct Instance {
    std::array<float, 16> model;
    std::array<float, 9> normalMatrix;
    Color color;
    float emission[3];
};
// 16 + 9 + 4 + 3 floats, so there is no padding. changedPart() compares instances with memcmp, and
// stray padding bytes would make equal instances look different.
static_assert(sizeof(Instance) == 32 * sizeof(float));
// A mat4 input takes four attribute slots and a mat3 three: the model is at 3 to 6, the normal
// matrix at 7 to 9, the colour at 10 and the emission at 11. These must agree with the layout
// locations in kMeshVertex.
constexpr GLuint kFirstInstanceAttribute = 3, kLastInstanceAttribute = 11;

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

// One corner of a soft spot. `corner` runs from -1 to 1 across the quad, and its length is the
// radius that kSpotFragment fades by. Six of these in a row make one spot, an arrangement
// changedPart() relies on.
struct SpotVertex {
    Vec3 position;
    Vec2 corner;
    Color color;
};

struct MeshProgram {
    GLuint id = 0;
    GLint viewProjection, toLight, lightColor, ambient, eye, textured, texture;
};

struct SkyProgram {
    GLuint id = 0;
    GLint top, bottom;
};

struct SpotProgram {
    GLuint id = 0;
    GLint viewProjection, core;
};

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

// Everything that lives between calls: GL objects, the caches, the frame that prepare() has worked
// out and a copy of the frame render() last drew. prepare() fills the lists and clears `uploaded`,
// render() sends and draws them and then they stand as `drawn`, against which the next prepare()
// and changedPart() compare.
struct SceneRenderer::State {
    MeshProgram mesh;
    SkyProgram sky;
    SpotProgram spot;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    GLuint spotVao = 0, spotVbo = 0;
    GLuint whiteTexture = 0;
    // Keyed by raw address, so a hit counts only after the entry's weak pointer has been checked.
    std::unordered_map<const MeshData*, GpuMesh> meshes;
    std::unordered_map<const Sprite*, GpuTexture> textures;
    // Kept from frame to frame so that drawing allocates nothing once warmed up.
    std::vector<DrawItem> opaque, transparent;
    // Opaque items first, then transparent ones, each in drawing order. The instance of
    // transparent item i is therefore at opaque.size() + i.
    std::vector<Instance> instances;
    std::vector<SpotVertex> shadows, particles;
    // The shadows and then the particles, as sent to spotVbo.
    std::vector<SpotVertex> spots;
    std::vector<const ParticleEffect*> effects;
    // A frame drawn in parts renders the same prepared state several times: its buffers go to the
    // driver once, since filling a buffer the frame has already drawn from makes a software
    // rasteriser finish everything drawn so far first.
    bool uploaded = false;
    // Settings used when the scene has no camera or no light of its own.
    const Camera fallbackCamera{};
    const Light fallbackLight{};
    // Counts prepared frames of usable size, to space out the sweeps of dropExpired().
    uint64_t frame = 0;
    // What prepare() worked out for render().
    int width = 0, height = 0;
    Mat4 viewProjection;
    Vec3 eye{}, lightDirection{};
    Color clearColor{}, skyTop{}, skyBottom{}, lightColor{};
    float ambient = 0;
    // What prepare() returns. It can be the digest of the last drawn frame instead of this frame's
    // own, when the difference is too small to show.
    uint64_t digest = 0;
    // The state render() last drew, to tell motion too slow to see from motion that shows.
    struct Drawn {
        // False until the first render(); before that there is nothing to compare with, and both
        // prepare() and changedPart() check it.
        bool valid = false;
        uint64_t digest = 0, layout = 0;
        std::vector<Instance> instances;
        std::vector<const GpuMesh*> meshes;
        std::vector<std::pair<GLuint, bool>> looks; // texture and facing, per instance
        std::vector<SpotVertex> shadows, particles;
        Color clearColor{}, skyTop{}, skyBottom{}, lightColor{};
        float ambient = 0;
        int width = 0, height = 0;
        Mat4 viewProjection;
        Vec3 eye{}, lightDirection{};
    } drawn;
    // This and instanceMeshes run parallel to `instances`: the same index describes the same item.
    // They allow comparison with the last frame, since an Instance itself does not say which mesh
    // or texture it was drawn with.
    std::vector<std::pair<GLuint, bool>> instanceLooks;
    std::vector<const GpuMesh*> instanceMeshes;

    ~State();
    const GpuMesh* upload(const MeshHandle& handle);
    GLuint texture(const SpriteHandle& sprite);
    void dropExpired();
    void fillInstances();
    void drawItems(const std::vector<DrawItem>& items, size_t firstInstance);
    void drawSky();
    uint64_t fingerprint() const;
    uint64_t layout() const;
    bool barelyMoved() const;
    void uploadFrame();
    void drawSpots(size_t first, size_t count, float core);
    void addShadow(const DrawItem& item);
    void addParticles(const ParticleEffect& effect, Vec3 right, Vec3 up);
};

// Needs the GL context to be current. GL ignores the name 0 in delete calls, so this also cleans
// up a State that init() gave up on halfway.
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

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() = default;

// Builds everything in a local State and hands it to state_ only at the end. After a failed first
// call state_ stays null, and prepare(), render() and changedPart() then return without touching
// GL.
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
    // The vertex array remembers the buffer and the layout of its attributes, so uploadFrame() can
    // refill spotVbo each frame without describing them again.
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

    // The sampler's unit is stored in the program, so setting it once is enough as long as
    // textures are bound on unit 0, which render() selects.
    glUseProgram(m.id);
    glUniform1i(m.texture, 0);
    glUseProgram(0);
    // One check covers all the GL calls above. On an error the local State is destroyed and takes
    // its objects with it.
    std::string glError = gl::takeError();
    if (!glError.empty()) {
        error = "setting up the scene renderer: " + glError;
        return false;
    }
    state_ = std::move(s);
    return true;
}

// Returns the cached buffers of a mesh or creates them on first use. The handle must not be null;
// prepare() filters those out. Changes made to the mesh data after the first upload are not
// noticed, because only the address and the lifetime are checked.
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
    // A rejected mesh is still cached with a count of 0, so its indices are not scanned again each
    // frame; prepare() skips such items.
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
        // Normals and uvs may be shorter than the positions. Missing normals point up and missing
        // uvs fall back to the default, so each vertex still fills its eight floats.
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
    // The index buffer binding is part of the vertex array's state, so it has to be made while
    // g.vao is bound; drawItems() then needs to bind only the vertex array.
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
    // Only the enabling and the divisor are fixed here. A divisor of 1 advances these attributes
    // once per instance instead of once per vertex. Their pointers are left to pointInstances(),
    // because they change with each batch.
    for (GLuint a = kFirstInstanceAttribute; a <= kLastInstanceAttribute; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    // The returned pointer stays good while the entry exists, as an unordered_map does not move
    // its elements when it grows.
    return &meshes.emplace(handle.get(), std::move(g)).first->second;
}

// Returns the GL texture for a sprite, uploading it on first use. A missing sprite, an empty size
// or too few pixel bytes gives the white texture, which drawItems() recognises as untextured.
// Surplus bytes are accepted; the first width * height * 4 are used.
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
    // Halves both sides down to 1x1, so a 5x3 sprite gets levels of 2x1 and 1x1. The chain must be
    // complete: with a mipmapping filter GL treats a texture that lacks levels as incomplete and
    // does not sample its pixels.
    for (GLint mip = 1; w > 1 || h > 1; ++mip) {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        next.assign(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4, 0);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c) {
                    unsigned sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            // Once one side has shrunk to 1 there is no second texel to read, so
                            // the clamp takes the same one twice. At width 1 both dx values read
                            // column 0, and the average runs over the rows alone.
                            const int sx = std::min(2 * x + dx, w - 1), sy = std::min(2 * y + dy, h - 1);
                            sum += level[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4 +
                                         static_cast<size_t>(c)];
                        }
                    // Adding 2 before the division rounds to nearest: texels of 10, 11, 11 and 11
                    // sum to 43 and give 11, where plain division would give 10. Four times 255
                    // still gives 255, so the byte cannot overflow.
                    next[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4 +
                         static_cast<size_t>(c)] = static_cast<uint8_t>((sum + 2) / 4);
                }
        glTexImage2D(GL_TEXTURE_2D, mip, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
        // The level just made is the source of the next one, and the old storage is reused as
        // scratch space.
        level.swap(next);
        w = nw;
        h = nh;
    }
    // The wrap mode is not set, so GL's default of repeating applies to uvs outside 0 to 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return textures.emplace(sprite.get(), std::move(t)).first->second.texture;
}

// Frees the GL objects of meshes and sprites that no longer exist. prepare() calls it before
// gathering the frame's items, because those point into `meshes`.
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
        // The list sizes mark where one list ends, so an item that moves from opaque to
        // transparent changes the result.
        f.add(list->size());
        for (const DrawItem& item : *list) {
            f.add(item.mesh->vao);
            f.add(item.texture);
            f.add(item.mirrored);
        }
    }
    f.add(shadows.size());
    // Particles enter in full, so any change in them alters the layout and rules out keeping the
    // old digest.
    f.add(particles);
    return f.value();
}

// Tells whether the prepared frame differs from the drawn one by less than the eye can see.
// prepare() calls it only after the layouts have matched, so size and view are the same in both,
// and the current viewProjection serves for the old positions too.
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
    // Projects a point of the mesh to pixels measured from the middle of the screen. At a width of
    // 800, a projected x of 0.01 is 4 pixels.
    auto onScreen = [&](const std::array<float, 16>& model, Vec3 p, Vec2& out) {
        Mat4 m;
        m.m = model;
        const Vec3 w = m.transformPoint(p);
        const Mat4& vp = viewProjection;
        const float cw = vp.at(3, 0) * w.x + vp.at(3, 1) * w.y + vp.at(3, 2) * w.z + vp.at(3, 3);
        // At or behind the eye the division has no useful result; the caller then counts the item
        // as moved.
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
        // With identical matrices the corners cannot have moved, so still objects skip the
        // projection work.
        if (now.model == then.model) continue;
        const GpuMesh& bounds = *instanceMeshes[i];
        // The bits of `corner` pick the minimum or maximum on each axis: 5 is binary 101, so
        // maximum x, minimum y and maximum z.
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
    // Starting from the layout covers the view, the light's direction and the batches, so only
    // what it leaves out is added here.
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

// Finds the box of window pixels in which the prepared frame differs from the last drawn one. Call
// it between prepare() and render(), because render() overwrites the drawn copy. False means that
// no box could be given and the whole frame has to be redrawn.
bool SceneRenderer::changedPart(PixelBox& part) const {
    part = {};
    if (!state_ || !state_->drawn.valid) return false;
    const State& s = *state_;
    const State::Drawn& d = s.drawn;
    // These affect the whole picture or all lit surfaces, so no smaller box would do.
    if (s.width != d.width || s.height != d.height || !(s.viewProjection.m == d.viewProjection.m) || !(s.eye == d.eye) ||
        !(s.lightDirection == d.lightDirection) || !(s.clearColor == d.clearColor) || !(s.skyTop == d.skyTop) ||
        !(s.skyBottom == d.skyBottom) || !(s.lightColor == d.lightColor) || s.ambient != d.ambient)
        return false;
    // Instances and shadows are compared pairwise by index and need equal counts. Particles may
    // differ in number, as they are handled as one group below.
    if (s.instances.size() != d.instances.size() || s.shadows.size() != d.shadows.size()) return false;
    // Where a point lands in window pixels (GL's way up); false behind or at the eye.
    const Mat4& vp = s.viewProjection;
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    bool bounded = true;
    auto cover = [&](Vec3 p) {
        const float cw = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
        // Written as a negated test so that a NaN also ends up here.
        if (!(cw > 1e-4f)) {
            bounded = false;
            return;
        }
        const Vec3 c = vp.transformPoint(p);
        // Maps -1 to 1 onto the window: at a width of 800, a projected x of 0.5 lands at (0.25 +
        // 0.5) * 800 = 600.
        const float x = (c.x / cw * 0.5f + 0.5f) * w, y = (c.y / cw * 0.5f + 0.5f) * h;
        // Keeps the conversions to int below within range, and catches NaN in the same way.
        if (!(std::abs(x) < 1e6f && std::abs(y) < 1e6f)) {
            bounded = false;
            return;
        }
        constexpr float kMargin = 2;
        // Two pixels of margin and rounding outwards: x = 10.3 covers 8 to 13.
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
        // Both places count: the new one has to be painted, and the old one must be cleared of
        // what stood there.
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
    // The sizes are compared first because memcmp needs equal lengths. If anything differs, all
    // old and new particles go into the box, as particles come and go and an index does not
    // identify one.
    if (bounded && (s.particles.size() != d.particles.size() ||
                    (!s.particles.empty() &&
                     std::memcmp(s.particles.data(), d.particles.data(), s.particles.size() * sizeof(SpotVertex)) != 0))) {
        for (const auto* list : {&s.particles, &d.particles})
            for (const SpotVertex& v : *list) cover(v.position);
    }
    if (!bounded) return false;
    // Objects can reach beyond the window, so the box is cut to the pixels that exist.
    part = part.clippedTo({0, 0, s.width, s.height});
    return true;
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
