// Test harness of the hints suite: the game scene over the hint fixtures, on a backend of its own.
#pragma once

#include "../game/game_harness.h"

#include "content/content.h"
#include "content/scenes/scenes.h"
#include "engine/engine.h"
#include "flow/game_script.h"
#include "flow/panel_transition.h"
#include "store/player_controller.h"
#include "store/settings_store.h"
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


// Levels 1 (one character on o1 of a 2x3 board, hints "RRDLL", "D R", "UX"; "RRDLL" wins), 2 (one
// character, an introduction text, "DRURDLD" wins) and 3 (Zode on o1 and Vessa on o4, "RR" wins).
inline std::filesystem::path hintFixtures() {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "hints";
}

class HintWorld : public GameWorld {
  public:
    explicit HintWorld(GameSceneSetup setup = {})
        : GameWorld(
              hintFixtures(),
              [](const PlayerController& pc) {
                  // The hint prompt belongs to the in-game prompts.
                  pc.playerFirstHint();
                  pc.setLastLevel(2);
              },
              [setup](Scene& scene, SettingsStore* settings) {
                  buildGameScene(scene, settings, "English", 0, withoutPrompts(setup));
              }) {}

    GameHints& hints() { return *scene().findComponent<GameHints>(); }
    UserService& service() { return *UserService::instance; }
    LocalBackend& backend() { return static_cast<LocalBackendClient&>(service().client()).backend(); }
    int64_t backendBalance() {
        auto answer = backend().accountDetails(backend().deviceId());
        return answer.currencies ? answer.currencies->at(kHintcoinCurrency) : -1;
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
    // The backend has logged the device in and the balance has arrived.
    bool accountReady() {
        return runUntil([this] { return service().gsAvailable && GameScript::user.getCoinNumber() == 3; });
    }
    // Released, and the fade into the game panel has ended too.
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

};

} // namespace quarro::test
