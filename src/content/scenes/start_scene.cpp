// The opening scene shown until the lobby is built: a few pieces, the two characters and the title.
#include "content/scenes/scenes.h"

#include <string>
#include <utility>

#include "engine/engine.h"
#include "content/sounds.h"
#include "engine/audio.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "flow/player_controller.h"
#include "flow/settings_store.h"

namespace quarro {

namespace {

// Plays the scene's music when the stored music switch is on.
class StartMusic : public Component {
public:
    Handle<AudioSource> music;
    SettingsStore* settings = nullptr;
    void start() override {
        if (settings && PlayerController(*settings).getMusicStatus())
            if (auto* m = music.get()) m->play();
    }
};

} // namespace

void buildStartScene(Scene& scene, SettingsStore* settings) {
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

    GameObject& audio = scene.createObject("Music");
    auto& source = audio.addComponent<AudioSource>();
    source.clip = sound(soundName::musicLevelSelection);
    source.loop = true;
    source.volume = 0.6f;
    auto& music = audio.addComponent<StartMusic>();
    music.music = &source;
    music.settings = settings;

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
