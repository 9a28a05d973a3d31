// Test harness of the hints suite: the game scene over the hint fixtures, on a backend of its own.
#pragma once

#include "content/content.h"
#include "content/scenes/scenes.h"
#include "engine/engine.h"
#include "flow/game_script.h"
#include "flow/panel_transition.h"
#include "flow/player_controller.h"
#include "flow/settings_store.h"
#include "play/hint_test.h"
#include "play/hints.h"
#include "play/player.h"
#include "presentation/game_intro_animation.h"
#include "services/gs_connection_test_controller.h"
#include "services/local_backend_client.h"
#include "services/user_service.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace quarro::test {

constexpr float kDt = 1.0f / 60.0f;

// Levels 1 (one character on o1 of a 2x3 board, hints "RRDLL", "D R", "UX"; "RRDLL" wins), 2 (one
// character, an introduction text, "DRURDLD" wins) and 3 (Zode on o1 and Vessa on o4, "RR" wins).
inline std::filesystem::path hintFixtures() {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "hints";
}

class HintWorld {
  public:
    explicit HintWorld(GameSceneSetup setup = {})
        : store(std::make_unique<SettingsStore>(SettingsStore::memoryPath, storeLog)),
          engine(Resources(hintFixtures())) {
        engine.screen().width = 1920;
        engine.screen().height = 1080;
        PlayerController pc(*store);
        // The first-fall demonstration and the hint prompt belong to the in-game prompts.
        pc.playerFirstFall();
        pc.playerFirstHint();
        pc.setLastLevel(2);
        ContentConfig config;
        config.settings = store.get();
        config.language = "English";
        registerContent(engine, config);
        engine.scenes().add("hints-under-test", [this, setup](Scene& scene) {
            buildGameScene(scene, store.get(), "English", 0, setup);
        });
        engine.scenes().loadNow("hints-under-test");
        step();
    }

    Scene& scene() { return *engine.activeScene(); }
    GameScript& script() { return *scene().findComponent<GameScript>(); }
    GameHints& hints() { return *scene().findComponent<GameHints>(); }
    PanelTransition& transition() { return *scene().findComponent<PanelTransition>(); }
    UserService& service() { return *UserService::instance; }
    LocalBackend& backend() { return static_cast<LocalBackendClient&>(service().client()).backend(); }
    int64_t backendBalance() {
        auto answer = backend().accountDetails(backend().deviceId());
        return answer.currencies ? answer.currencies->at(kHintcoinCurrency) : -1;
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step(kDt);
    }
    bool runUntil(const std::function<bool()>& done, float seconds = 10) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    bool shown(const std::string& path) {
        GameObject* o = scene().findAny(path);
        return o && o->activeInHierarchy();
    }
    Button* button(const std::string& path) {
        GameObject* o = scene().findAny(path);
        return o ? o->getComponent<Button>() : nullptr;
    }
    Button& hintButton() { return *script().hintButton; }
    // The level started from its button, with its board released.
    bool startLevel(int32_t level) {
        if (!runUntil([this] { return !transition().anyAnimation; })) return false;
        Button* b = button("Canvas/LevelSelection/LevelScroll/Levels/Level" + std::to_string(level));
        if (!b) return false;
        b->click();
        return runUntil(
            [this] {
                skipIntroduction();
                return boardReleased();
            },
            15);
    }
    // Presses the submit key once the level's introduction can be skipped.
    void skipIntroduction() {
        GameIntroAnimation* intro = script().gameIntroAnimation.get();
        if (intro && intro->isAnimating && intro->state >= GameIntroAnimation::AnimationState::WAITING)
            engine.input().pressKey(Key::Return);
    }
    // The backend has logged the device in and the balance has arrived.
    bool accountReady() {
        return runUntil([this] { return service().gsAvailable && GameScript::user.getCoinNumber() == 3; });
    }
    bool boardReleased() {
        auto& players = script().playerCubes;
        if (players.empty() || !script().gamePanel->activeInHierarchy() || transition().anyAnimation)
            return false;
        for (const auto& p : players)
            if (!p || p->getComponent<PlayerBase>()->introAnimationWaiting) return false;
        return true;
    }
    PlayerBase& player(size_t index) { return *script().playerCubes.at(index)->getComponent<PlayerBase>(); }
    // One arrow key, then the frames until the board is at rest again.
    void move(Key key) {
        engine.input().pressKey(key);
        step(50);
    }
    std::vector<GameObject*> ghosts() {
        std::vector<GameObject*> live;
        for (const auto& g : script().playerHints)
            if (g) live.push_back(g.get());
        return live;
    }

    Log storeLog;
    std::unique_ptr<SettingsStore> store;
    Engine engine;
};

} // namespace quarro::test
