// The opening scene shown until the lobby is built: a few pieces, the two characters and the title.
#include "content/scenes/scenes.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace quarro {

namespace {

GameObject& meshObject(Scene& scene, const char* name, GameObject* parent, MeshHandle mesh, Color color,
                       Vec3 at) {
    GameObject& o = scene.createObject(name, parent);
    o.localPosition = at;
    auto& mr = o.addComponent<MeshRenderer>();
    mr.mesh = std::move(mesh);
    mr.material = Material::make(color);
    mr.castsShadow = true;
    return o;
}

} // namespace

void buildStartScene(Scene& scene) {
    GameObject& cam = scene.createObject("Main Camera");
    cam.localPosition = {1.5f, 6.5f, -6.0f};
    cam.localEuler = {45, 0, 0};
    cam.addComponent<Camera>();
    scene.createObject("Light").addComponent<Light>();

    GameObject& board = scene.createObject("Board");
    auto box = meshes::bevelledBox({0.92f, 0.4f, 0.92f}, 0.08f);
    const Color colors[] = {Color::rgb(0x7fb8e6), Color::rgb(0xf2c14e), Color::rgb(0x8bd17c)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            meshObject(scene, "Piece", &board, box, colors[(r + c) % 3],
                       {static_cast<float>(c), -0.2f, -static_cast<float>(r)});
    auto body = meshes::capsule(0.22f, 0.7f);
    auto head = meshes::sphere(0.2f);
    GameObject& zode = meshObject(scene, "Zode", &board, body, Color::rgb(0x3d7be0), {1, 0.35f, -1});
    meshObject(scene, "Head", &zode, head, Color::rgb(0xf5d0b0), {0, 0.5f, 0});
    GameObject& vessa = meshObject(scene, "Vessa", &board, body, Color::rgb(0xe0508a), {2, 0.35f, -1});
    meshObject(scene, "Head", &vessa, head, Color::rgb(0xf5d0b0), {0, 0.5f, 0});

    GameObject& canvas = scene.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& title = scene.createObject("Title", &canvas);
    title.addComponent<RectTransform>().place({0.5f, 1}, {0, -140}, {1200, 180});
    auto& text = title.addComponent<Text>();
    text.text = "Quarro";
    text.fontSize = 120;
    text.bold = true;
}

} // namespace quarro
