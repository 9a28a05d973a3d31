// The scene renderer's state, shared by its parts: the programs, the meshes and textures on the GPU,
// what prepare() gathers for render(), and what render() last drew.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/effects.h"
#include "engine/render.h"
#include "platform/gl_util.h"
#include "platform/scene_renderer.h"

namespace quarro {

namespace scene3d {

constexpr float kShadowAlpha = 0.5f;
constexpr float kShadowLift = 0.004f; // above the ground it lies on, against depth fighting

struct GpuMesh {
    std::weak_ptr<const MeshData> source;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    float bottom = 0;     // lowest y of the mesh, for the shadow
    Vec3 centre{};        // of the bounds
    Vec3 boundsMin{}, boundsMax{};
};

struct GpuTexture {
    std::weak_ptr<const Sprite> source;
    GLuint texture = 0;
};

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
static_assert(sizeof(Instance) == 32 * sizeof(float));
constexpr GLuint kFirstInstanceAttribute = 3, kLastInstanceAttribute = 11;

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

} // namespace scene3d

struct SceneRenderer::State {
    scene3d::MeshProgram mesh;
    scene3d::SkyProgram sky;
    scene3d::SpotProgram spot;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    GLuint spotVao = 0, spotVbo = 0;
    GLuint whiteTexture = 0;
    std::unordered_map<const MeshData*, scene3d::GpuMesh> meshes;
    std::unordered_map<const Sprite*, scene3d::GpuTexture> textures;
    // Kept from frame to frame so that drawing allocates nothing once warmed up.
    std::vector<scene3d::DrawItem> opaque, transparent;
    std::vector<scene3d::Instance> instances;
    std::vector<scene3d::SpotVertex> shadows, particles;
    // The shadows and then the particles, as sent to spotVbo.
    std::vector<scene3d::SpotVertex> spots;
    std::vector<const ParticleEffect*> effects;
    // A frame drawn in parts renders the same prepared state several times: its buffers go to the
    // driver once, since filling a buffer the frame has already drawn from makes a software
    // rasteriser finish everything drawn so far first.
    bool uploaded = false;
    // Settings used when the scene has no camera or no light of its own.
    const Camera fallbackCamera{};
    const Light fallbackLight{};
    uint64_t frame = 0;
    // What prepare() worked out for render().
    int width = 0, height = 0;
    Mat4 viewProjection;
    Vec3 eye{}, lightDirection{};
    Color clearColor{}, skyTop{}, skyBottom{}, lightColor{};
    float ambient = 0;
    uint64_t digest = 0;
    // The state render() last drew, to tell motion too slow to see from motion that shows.
    struct Drawn {
        bool valid = false;
        uint64_t digest = 0, layout = 0;
        std::vector<scene3d::Instance> instances;
        std::vector<const scene3d::GpuMesh*> meshes;
        std::vector<std::pair<GLuint, bool>> looks; // texture and facing, per instance
        std::vector<scene3d::SpotVertex> shadows, particles;
        Color clearColor{}, skyTop{}, skyBottom{}, lightColor{};
        float ambient = 0;
        int width = 0, height = 0;
        Mat4 viewProjection;
        Vec3 eye{}, lightDirection{};
    } drawn;
    std::vector<std::pair<GLuint, bool>> instanceLooks;
    std::vector<const scene3d::GpuMesh*> instanceMeshes;

    ~State();
    const scene3d::GpuMesh* upload(const MeshHandle& handle);
    GLuint texture(const SpriteHandle& sprite);
    void dropExpired();
    void fillInstances();
    void drawItems(const std::vector<scene3d::DrawItem>& items, size_t firstInstance);
    void drawSky();
    uint64_t fingerprint() const;
    uint64_t layout() const;
    bool barelyMoved() const;
    void uploadFrame();
    void drawSpots(size_t first, size_t count, float core);
    void addShadow(const scene3d::DrawItem& item);
    void addParticles(const ParticleEffect& effect, Vec3 right, Vec3 up);
};

} // namespace quarro
