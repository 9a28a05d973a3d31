// Test harness of the game suite: the game scene over the game fixtures with an in-memory settings store.
#pragma once

#include "content/content.h"
#include "content/scenes/scenes.h"
#include "engine/engine.h"
#include "flow/game_script.h"
#include "flow/panel_transition.h"
#include "store/player_controller.h"
#include "store/settings_store.h"
#include "play/player.h"
#include "presentation/game_intro_animation.h"
#include "presentation/intro_video_player.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quarro::test {

constexpr float kDt = 1.0f / 60.0f;

inline std::filesystem::path gameFixtures() {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "game";
}

// Three fixture levels: 1 (one character, "RRDLL" wins), 2 (one character with an introduction text,
// "DRURDLD" wins), 3 (two characters, "RR" wins).
class GameWorld {
  public:
    // `extras` adds components to the scene once it is built, before it wakes.
    explicit GameWorld(std::optional<int32_t> storedLastLevel = std::nullopt,
                       const std::function<void(const PlayerController&)>& before = {},
                       const std::function<void(Scene&)>& extras = {})
        : GameWorld(gameFixtures(),
                    [storedLastLevel, before](const PlayerController& pc) {
                        if (storedLastLevel) pc.setLastLevel(*storedLastLevel);
                        if (before) before(pc);
                    },
                    [extras](Scene& scene, SettingsStore* settings) {
                        buildGameScene(scene, settings, "English", 0, withoutPrompts());
                        if (extras) extras(scene);
                    }) {}

    // The scene set-up of the suites about other parts of the game: fixture levels 1 to 3 are played as
    // plain levels, without the first levels' prompts (which have a suite of their own).
    static GameSceneSetup withoutPrompts(GameSceneSetup setup = {}) {
        setup.tutorialPrompts = false;
        return setup;
    }

  protected:
    using SceneBuilder = std::function<void(Scene&, SettingsStore*)>;
    // The game scene as `build` makes it, over the levels of `fixtures`, with `before` run on the fresh store,
    // on a screen of `width` × `height` pixels.
    GameWorld(const std::filesystem::path& fixtures, const std::function<void(const PlayerController&)>& before,
              const SceneBuilder& build, int width = 1920, int height = 1080)
        : store(std::make_unique<SettingsStore>(SettingsStore::memoryPath, storeLog)),
          engine(Resources(fixtures)) {
        engine.screen().width = width;
        engine.screen().height = height;
        PlayerController pc(*store);
        // A player who has seen the first-fall demonstration: a step off the board is a fall.
        pc.playerFirstFall();
        if (before) before(pc);
        ContentConfig config;
        config.settings = store.get();
        config.language = "English";
        registerContent(engine, config);
        engine.scenes().add("game-under-test", [this, build](Scene& scene) { build(scene, store.get()); });
        engine.scenes().loadNow("game-under-test");
        step();
    }

  public:
    Scene& scene() { return *engine.activeScene(); }
    GameScript& script() { return *scene().findComponent<GameScript>(); }
    PanelTransition& transition() { return *scene().findComponent<PanelTransition>(); }
    PlayerController settings() { return PlayerController(*store); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step(kDt);
    }
    // Steps until `done` holds, at most `seconds` of game time; whether it came to hold.
    bool runUntil(const std::function<bool()>& done, float seconds = 10) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    // The level selection has faded in and takes presses.
    bool settle() {
        return runUntil([this] { return !transition().anyAnimation; });
    }
    // Presses the arrow keys of `moves` ("RRD"), one each time the board has come to rest.
    void playKeys(const std::string& moves) {
        for (char m : moves) {
            const Key key = m == 'L' ? Key::Left : m == 'R' ? Key::Right : m == 'U' ? Key::Up : Key::Down;
            engine.input().pressKey(key);
            step(50);
        }
    }
    Button* levelButton(int32_t level) {
        GameObject* o =
            scene().findAny("Canvas/LevelSelection/LevelScroll/Levels/Level" + std::to_string(level));
        return o ? o->getComponent<Button>() : nullptr;
    }
    bool shown(const std::string& path) {
        GameObject* o = scene().findAny(path);
        return o && o->activeInHierarchy();
    }
    // A level started from its button, with its board released (the fade or the intro has ended).
    bool startLevel(int32_t level) {
        if (!settle()) return false;
        Button* button = levelButton(level);
        if (!button) return false;
        button->click();
        return runUntil(
            [this] {
                skipIntroduction();
                return boardReleased();
            },
            15);
    }
    // A level that brings a new piece kind opens its intro video over the board: closed as a player
    // would, with its close button's handler. True when no video is left open.
    bool closeIntroVideo() {
        IntroVideoPlayer* video = scene().findComponent<IntroVideoPlayer>();
        if (!video || !video->object().activeInHierarchy()) return true;
        video->closeVideoPanel();
        return runUntil([video] { return !video->object().activeInHierarchy(); }, 5);
    }
    // Presses the submit key once the level's introduction can be skipped.
    void skipIntroduction() {
        GameIntroAnimation* intro = script().gameIntroAnimation.get();
        if (intro && intro->isAnimating && intro->state >= GameIntroAnimation::AnimationState::WAITING)
            engine.input().pressKey(Key::Return);
    }
    bool boardReleased() {
        auto& players = script().playerCubes;
        if (players.empty() || !script().gamePanel->activeInHierarchy()) return false;
        for (const auto& p : players)
            if (!p || p->getComponent<PlayerBase>()->introAnimationWaiting) return false;
        return true;
    }

    Log storeLog;
    // The store outlives the engine: the characters keep a front over it until they are destroyed.
    std::unique_ptr<SettingsStore> store;
    Engine engine;
};

} // namespace quarro::test
