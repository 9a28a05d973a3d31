// The opening scene shown until the lobby is built: a few pieces, the two characters and the title.
#include "content/scenes/scenes.h"

#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace quarro {

void buildStartScene(Scene& scene) {
    GameObject& cam = scene.createObject("Main Camera");
    cam.localPosition = {1.5f, 5.4f, -5.6f};
    cam.localEuler = {50, 0, 0};
    cam.addComponent<Camera>();
    scene.createObject("Light").addComponent<Light>();

    // A small board of assorted pieces with the two characters on it.
    GameObject& board = scene.createObject("Board");
    const char* rows[3][4] = {{"o", "i", "f", "t"}, {"d", "o", "l", "mr"}, {"td", "s", "o", "f"}};
    Templates& templates = scene.engine().templates();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (GameObject* piece = templates.instantiate(scene, std::string("Prefabs/") + rows[r][c], &board))
                piece->localPosition = {static_cast<float>(c), 0, -static_cast<float>(r)};
    const std::pair<const char*, float> characters[] = {{"Prefabs/k", 1}, {"Prefabs/m", 2}};
    for (auto [path, column] : characters)
        if (GameObject* figure = templates.instantiate(scene, path, &board)) {
            figure->localPosition = {column, 0.5f, -1};
            figure->localEuler = {0, 180, 0}; // facing the player
        }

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
