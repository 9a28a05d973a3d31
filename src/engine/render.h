// What the platform draws: materials, sprites, mesh renderers, the camera and the light.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/object.h"

namespace quarro {

// An RGBA image made in code or read from assets; shared by handle.
struct Sprite {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // row 0 is the top row
};
using SpriteHandle = std::shared_ptr<const Sprite>;

class Material {
public:
    enum class Shader { Opaque, TransparentDiffuse };

    Color color{1, 1, 1, 1};
    Shader shader = Shader::Opaque;
    SpriteHandle texture; // optional; multiplied with the colour
    // Emission added on top of the lit colour, for glows and hint flashes.
    Color emission{0, 0, 0, 0};

    void setFloat(const std::string& name, float v) { floats_[name] = v; }
    float getFloat(const std::string& name, float fallback = 0) const;
    bool hasFloat(const std::string& name) const { return floats_.count(name) > 0; }
    void setColor(const std::string& name, Color c) { colors_[name] = c; }
    Color getColor(const std::string& name, Color fallback = {}) const;
    bool hasColor(const std::string& name) const { return colors_.count(name) > 0; }
    bool transparent() const { return shader == Shader::TransparentDiffuse || color.a < 1.0f; }

    static std::shared_ptr<Material> make(Color c, Shader s = Shader::Opaque) {
        auto m = std::make_shared<Material>();
        m->color = c;
        m->shader = s;
        return m;
    }

private:
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
};

class MeshRenderer : public Component {
public:
    MeshHandle mesh;
    std::shared_ptr<Material> material = std::make_shared<Material>();
    bool visible = true;
    // A soft round shadow on the ground below the object.
    bool castsShadow = false;
    float shadowRadius = 0.6f;
};

class Camera : public Component {
public:
    float fieldOfView = 40; // degrees, vertical
    bool orthographic = false;
    float orthographicHalfHeight = 5;
    float nearClip = 0.1f;
    float farClip = 200;
    Color clearColor = Color::rgb(0x1b2436);
    // A vertical gradient behind everything, top to bottom.
    Color skyTop = Color::rgb(0x2b3a5a);
    Color skyBottom = Color::rgb(0x121826);
    int depth = 0; // highest draws last
    Mat4 view() const;
    Mat4 projection(float aspect) const;
    // Where a world point is seen on a screen of `width` × `height` pixels, y upward as the pointer's;
    // z is the distance in front of the camera (not above 0 when the point is behind it).
    Vec3 worldToScreen(Vec3 world, float width, float height) const;
};

// The one sun of a scene: direction it shines toward, and the ambient share.
class Light : public Component {
public:
    Vec3 direction{-0.4f, -1.0f, 0.6f};
    Color color{1, 1, 1, 1};
    float ambient = 0.45f;
};

} // namespace quarro
