// The lobby: a few pieces, the two characters and the title, while the game scene loads behind it.
#include "content/scenes/board_framing.h"
#include "content/scenes/scenes.h"
#include "content/scenes/ui_parts.h"
#include "content/sounds.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "flow/lobby_script_external.h"
#include "store/player_controller.h"
#include "level/level_controller.h"
#include "store/settings_store.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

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

// A pulsing touch point and the words that say how to start: they fade in once the game scene is
// loading and go when the fade starts, or stay away when the load failed.
class TapMarker : public Component {
  public:
    Handle<LobbyScriptExternal> lobby;
    Handle<CanvasGroup> group;
    Handle<GameObject> ripple;
    float fadeSpeed = 2.5f;    // opacity per second
    float ripplePeriod = 1.4f; // seconds
    float rippleSteps = 30;    // a second

    void update(float dt) override {
        auto* g = group.get();
        if (!g) return;
        const bool wanted = lobby && lobby->waitingForTap();
        const float step = dt * fadeSpeed;
        g->alpha = wanted ? std::min(1.0f, g->alpha + step) : std::max(0.0f, g->alpha - step);

        phase_ = std::fmod(phase_ + dt / ripplePeriod, 1.0f);
        // The ripple moves on in steps of 1/30 s: a pulse this slow looks the same, and a window
        // showing 60 frames a second draws only every other one.
        const float steps = std::max(1.0f, std::round(ripplePeriod * rippleSteps));
        const float shown = std::floor(phase_ * steps) / steps;
        if (auto* r = ripple.get()) {
            const float grow = 1.0f + 1.6f * shown;
            r->localScale = {grow, grow, 1};
            if (auto* image = r->getComponent<Image>()) image->color.a = 0.45f * (1.0f - shown);
        }
    }

  private:
    float phase_ = 0;
};

// The colour of the game scene's covers: that scene opens fully covered, so the hand-over shows no seam.
constexpr Color lobbyCoverColor = Color::rgb(0x2A2540, 0);

// The camera, the light and the board; returns the camera's object.
GameObject& buildBoard(Scene& scene) {
    GameObject& cam = scene.createObject("Main Camera");
    auto& camera = cam.addComponent<Camera>();
    scene.createObject("Light").addComponent<Light>().direction = kBoardLightDirection;

    // A small board of assorted pieces with the two characters on it.
    GameObject& board = scene.createObject("Board");
    constexpr int32_t kRows = 3, kColumns = 4;
    const char* rows[kRows][kColumns] = {{"o", "i", "f", "t"}, {"d", "o", "l", "mr"}, {"td", "s", "o", "f"}};
    Templates& templates = scene.engine().templates();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (GameObject* piece =
                    templates.instantiate(scene, std::string("Prefabs/") + rows[r][c], &board))
                piece->localPosition = {static_cast<float>(c), 0, -static_cast<float>(r)};
    const std::pair<const char*, float> characters[] = {{"Prefabs/k", 1}, {"Prefabs/m", 2}};
    for (auto [path, column] : characters)
        if (GameObject* figure = templates.instantiate(scene, path, &board)) {
            figure->localPosition = {column, 0.5f, -1};
            figure->localEuler = {0, 180 + kBoardViewYaw, 0}; // facing the player
        }

    // Between the title above and the start prompt below.
    auto& framing = cam.addComponent<BoardFraming>();
    framing.camera = &camera;
    framing.board = &board;
    framing.size = [] { return BoardSize{kColumns, kRows}; };
    framing.landscape.marginY = 0.45f;
    framing.portrait.marginX = 0.08f;
    framing.portrait.marginY = 0.5f;
    return cam;
}

void buildMusic(Scene& scene, SettingsStore* settings) {
    GameObject& audio = scene.createObject("Music");
    auto& source = audio.addComponent<AudioSource>();
    source.clip = sound(soundName::musicLevelSelection);
    source.loop = true;
    source.volume = 0.6f;
    auto& music = audio.addComponent<StartMusic>();
    music.music = &source;
    music.settings = settings;
}

Text& addPrompt(Scene& scene, GameObject& parent, const std::string& name, const std::string& value, float y,
               float size, bool bold) {
    GameObject& o = ui::uiObject(scene, name, parent);
    ui::rectOf(o).place({0.5f, 0}, {0, y}, {1000, size * 1.5f}, {0.5f, 0});
    Text& text = ui::addWords(o, value, size, Color{1, 1, 1, 1}, bold);
    text.wrap = false;
    return text;
}

void buildTapMarker(Scene& scene, GameObject& canvas, LobbyScriptExternal& lobby, const LobbyLang& words) {
    GameObject& prompt = scene.createObject("StartPrompt", &canvas);
    prompt.addComponent<RectTransform>().stretch();
    auto& group = prompt.addComponent<CanvasGroup>();
    group.alpha = 0;
    group.blocksRaycasts = false;
    addPrompt(scene, prompt, "TapToStart", words.tapToStart, 210, 64, true);
    addPrompt(scene, prompt, "PressAnyKey", words.pressAnyKey, 150, 40, false);

    GameObject& marker = scene.createObject("TapMarker", &prompt);
    marker.addComponent<RectTransform>().place({0.5f, 0}, {0, 90}, {70, 70});

    GameObject& ripple = scene.createObject("Ripple", &marker);
    ripple.addComponent<RectTransform>().stretch();
    auto& wave = ripple.addComponent<Image>();
    wave.cornerRadius = 35;
    wave.raycastTarget = false;

    GameObject& dot = scene.createObject("Dot", &marker);
    dot.addComponent<RectTransform>().place({0.5f, 0.5f}, {}, {44, 44});
    auto& point = dot.addComponent<Image>();
    point.cornerRadius = 22;
    point.color = {1, 1, 1, 0.9f};
    point.raycastTarget = false;

    auto& pulse = marker.addComponent<TapMarker>();
    pulse.lobby = &lobby;
    pulse.group = &group;
    pulse.ripple = &ripple;
}

} // namespace

void buildStartScene(Scene& scene, SettingsStore* settings, const std::string& language) {
    GameObject& cam = buildBoard(scene);
    buildMusic(scene, settings);

    // The lobby's controller sits on the camera; the press sound is that object's first source.
    auto& click = cam.addComponent<AudioSource>();
    click.clip = sound(soundName::buttonClick);
    auto& lobby = cam.addComponent<LobbyScriptExternal>(settings);

    GameObject& canvas = scene.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& title = scene.createObject("Title", &canvas);
    title.addComponent<RectTransform>().place({0.5f, 1}, {0, -140}, {1200, 180});
    auto& text = title.addComponent<Text>();
    text.text = "Quarro";
    text.fontSize = 120;
    text.bold = true;
    LobbyLang words;
    if (std::optional<LanguageDO> lang = LevelController(scene.engine().resources(), scene.engine().log())
                                             .LoadLanguageData(language.empty() ? "English" : language))
        words = lang->lobby;
    buildTapMarker(scene, canvas, lobby, words);

    // Above everything else, so the fade covers the title and the marker too.
    GameObject& coverCanvas = scene.createObject("CoverCanvas");
    coverCanvas.addComponent<Canvas>().sortOrder = 100;
    GameObject& cover = scene.createObject("LobbyBlock", &coverCanvas);
    cover.addComponent<RectTransform>().stretch();
    auto& picture = cover.addComponent<Image>();
    picture.color = lobbyCoverColor;
    picture.raycastTarget = false;
    lobby.lobbyBlockObject = &picture;
}

} // namespace quarro
