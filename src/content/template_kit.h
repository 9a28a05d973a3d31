// Small building blocks shared by the piece and character templates: parts, glued meshes, textures, effects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/effects.h"
#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/render.h"

namespace quarro::kit {

// A generated mesh placed in the space of the mesh being glued together.
struct MeshPart {
    MeshHandle mesh;
    Vec3 position{};
    Vec3 euler{};
    Vec3 scale{1, 1, 1};
};
// One mesh from several parts, so that a figure or a symbol of one colour is one drawable.
// Scales must be positive: a mirrored part would turn its triangles inside out.
MeshHandle glue(const std::vector<MeshPart>& parts);

// A square texture, `size` pixels a side, whose colour at (u, v) in [0, 1] is `shade`.
SpriteHandle paint(std::string name, int size, const std::function<Color(float u, float v)>& shade);

// Colour helpers for pastel boards and their darker symbols.
Color mix(Color a, Color b, float f);
Color shadeOf(Color c, float factor); // factor < 1 darkens, > 1 lightens toward white

GameObject& addChild(GameObject& parent, std::string name, Vec3 position = {}, Vec3 euler = {},
                     Vec3 scale = {1, 1, 1});
MeshRenderer& addMesh(GameObject& parent, std::string name, MeshHandle mesh, std::shared_ptr<Material> material,
                      Vec3 position = {}, Vec3 euler = {}, Vec3 scale = {1, 1, 1});

// The look of one particle effect.
struct EffectLook {
    Color start;
    Color end;
    int burst = 24;
    float rate = 0;
    float duration = 0.6f;
    bool looping = false;
    float lifetime = 0.8f;
    float speed = 2.0f;
    float spread = 1.0f;
    float gravity = -4.0f;
    float size = 0.12f;
};
ParticleEffect& addEffect(GameObject& parent, std::string name, const EffectLook& look, Vec3 position = {});

// A sound source on `host` playing the game's clip of that name.
AudioSource& addSound(GameObject& host, std::string_view clipName, float volume = 1);

} // namespace quarro::kit
