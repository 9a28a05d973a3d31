// Building blocks of the templates: glued meshes, painted textures, parts, effects and sound sources.
#include "content/template_kit.h"

#include <algorithm>
#include <cmath>

#include "content/sounds.h"
#include "engine/scene.h"

namespace quarro::kit {

// Joins the parts into one vertex and index list, baking each part's placement into its vertices.
// Parts without a mesh are skipped, and with nothing to join the result is an empty mesh, not
// null.
MeshHandle glue(const std::vector<MeshPart>& parts) {
    MeshData out;
    for (const MeshPart& part : parts) {
        if (!part.mesh) continue;
        const Mat4 place = Mat4::trs(part.position, part.euler, part.scale);
        const Mat4 turn = Mat4::rotationEuler(part.euler);
        // Each part's indices count from its own first vertex, so they are shifted by the vertices
        // already written: after a part of 24 vertices, index 3 of the next becomes 27.
        const auto first = static_cast<uint32_t>(out.positions.size());
        const MeshData& m = *part.mesh;
        for (size_t i = 0; i < m.positions.size(); ++i) {
            out.positions.push_back(place.transformPoint(m.positions[i]));
            // A stretched surface leans its normals against the stretch.
            const Vec3 n = m.normals[i];
            // Dividing by the scale keeps normals perpendicular to the stretched surface: with
            // scale (2, 1, 1), a normal of (0.71, 0.71, 0) becomes about (0.45, 0.89, 0). No scale
            // component may be zero.
            out.normals.push_back(
                turn.transformVector({n.x / part.scale.x, n.y / part.scale.y, n.z / part.scale.z}).normalized());
            out.uvs.push_back(i < m.uvs.size() ? m.uvs[i] : Vec2{});
        }
        for (uint32_t index : m.indices) out.indices.push_back(first + index);
    }
    out.computeBounds();
    return std::make_shared<const MeshData>(std::move(out));
}

namespace {
// Clamping comes first because a value outside 0 to 1 would wrap in the cast; 0.5 gives 127.5,
// which rounds to 128.
uint8_t byteOf(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
} // namespace

SpriteHandle paint(std::string name, int size, const std::function<Color(float u, float v)>& shade) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    sprite->width = sprite->height = size;
    sprite->rgba.reserve(static_cast<size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sample at pixel centres, so that the pattern is symmetric about the middle.
            const Color c = shade((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                                  (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
            sprite->rgba.insert(sprite->rgba.end(), {byteOf(c.r), byteOf(c.g), byteOf(c.b), byteOf(c.a)});
        }
    return sprite;
}

Color mix(Color a, Color b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

Color shadeOf(Color c, float factor) {
    if (factor <= 1) return {c.r * factor, c.g * factor, c.b * factor, c.a};
    return mix(c, Color{1, 1, 1, c.a}, std::min(factor - 1, 1.0f));
}

GameObject& addChild(GameObject& parent, std::string name, Vec3 position, Vec3 euler, Vec3 scale) {
    GameObject& child = parent.scene().createObject(std::move(name), &parent);
    child.localPosition = position;
    child.localEuler = euler;
    child.localScale = scale;
    return child;
}

MeshRenderer& addMesh(GameObject& parent, std::string name, MeshHandle mesh, std::shared_ptr<Material> material,
                      Vec3 position, Vec3 euler, Vec3 scale) {
    GameObject& part = addChild(parent, std::move(name), position, euler, scale);
    auto& renderer = part.addComponent<MeshRenderer>();
    renderer.mesh = std::move(mesh);
    renderer.material = std::move(material);
    return renderer;
}

// A field added to EffectLook must be assigned here too, or effects will ignore it.
ParticleEffect& addEffect(GameObject& parent, std::string name, const EffectLook& look, Vec3 position) {
    GameObject& host = addChild(parent, std::move(name), position);
    auto& effect = host.addComponent<ParticleEffect>();
    effect.startColor = look.start;
    effect.endColor = look.end;
    effect.burst = look.burst;
    effect.rate = look.rate;
    effect.duration = look.duration;
    effect.looping = look.looping;
    effect.lifetime = look.lifetime;
    effect.speed = look.speed;
    effect.spread = look.spread;
    effect.gravity = look.gravity;
    effect.size = look.size;
    return effect;
}

// An unknown clip name leaves the source with a null clip, and AudioSource::playFrom then returns
// without starting.
AudioSource& addSound(GameObject& host, std::string_view clipName, float volume) {
    auto& source = host.addComponent<AudioSource>();
    source.clip = sound(clipName);
    source.volume = volume;
    return source;
}

} // namespace quarro::kit
