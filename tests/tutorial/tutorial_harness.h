// Test harness of the tutorial suite: the shipped tutorial scene over an in-memory settings store.
#pragma once

#include "content/content.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "store/player_controller.h"
#include "play/player.h"
#include "store/settings_store.h"
#include "tutorial/game_script_tutorial.h"
#include "tutorial/tutorial_action_listener.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace quarro::test {

constexpr float kTutorialDt = 1.0f / 60.0f;

// Taps and swipes as a player makes them, in reference pixels on a 1920×1080 screen.
class PlayWorld {
  public:
    PlayWorld() : store(std::make_unique<SettingsStore>(SettingsStore::memoryPath, storeLog)),
                  engine(Resources(std::filesystem::path(QUARRO_ASSETS_DIR))) {
        engine.screen().width = 1920;
        engine.screen().height = 1080;
    }

    Scene& scene() { return *engine.activeScene(); }
    PlayerController settings() { return PlayerController(*store); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step(kTutorialDt);
    }
    void wait(float seconds) { step(static_cast<int>(seconds / kTutorialDt + 0.5f)); }
    bool runUntil(const std::function<bool()>& done, float seconds = 10) {
        for (int i = 0; i < static_cast<int>(seconds / kTutorialDt); ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    bool shown(const std::string& path) {
        GameObject* o = scene().findAny(path);
        return o && o->activeInHierarchy();
    }
    // A tap on the centre of the object at `path`, wherever the layout has put it; false when it is not
    // shown. Whatever lies on top there takes the tap.
    bool tap(const std::string& path) {
        GameObject* o = scene().find(path);
        if (!o) return false;
        const Vec2 at = engine.ui().boxOf(*o, engine.screen()).centre();
        engine.input().pressPointer(at);
        step();
        engine.input().releasePointer(at);
        step();
        return true;
    }
    void tapAt(Vec2 at) {
        engine.input().pressPointer(at);
        step();
        engine.input().releasePointer(at);
        step();
    }
    // A swipe of (dx, dy) screen pixels from the middle of the screen.
    void swipe(float dx, float dy) {
        const Vec2 from{960, 540};
        engine.input().pressPointer(from);
        step();
        engine.input().movePointer({from.x + dx / 2, from.y + dy / 2});
        step();
        engine.input().releasePointer({from.x + dx, from.y + dy});
        step();
    }

    Log storeLog;
    std::unique_ptr<SettingsStore> store;
    Engine engine;
};

// The tutorial scene as the game opens it: paused behind its intro.
class TutorialWorld : public PlayWorld {
  public:
    explicit TutorialWorld(const std::function<void(const PlayerController&)>& before = {}) {
        if (before) before(settings());
        ContentConfig config;
        config.settings = store.get();
        config.language = "English";
        registerContent(engine, config);
        engine.scenes().loadNow("tutorial");
        step();
    }

    GameScriptTutorial& script() { return *scene().findComponent<GameScriptTutorial>(); }
    TutorialActionListener& listener() { return *scene().findComponent<TutorialActionListener>(); }
    int32_t step_() { return listener().currentActionIndex; }
    PlayerBase& character(size_t index) { return *script().playerCubes.at(index)->getComponent<PlayerBase>(); }
    // Row and column of every character.
    std::vector<std::pair<int32_t, int32_t>> cells() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& c : script().playerCubes)
            out.emplace_back(c->getComponent<PlayerBase>()->pInfo.x, c->getComponent<PlayerBase>()->pInfo.y);
        return out;
    }
    bool boardAtRest() {
        for (const auto& c : script().playerCubes) {
            const auto* p = c->getComponent<PlayerBase>();
            if (p->walking || !p->moveQueue.empty()) return false;
        }
        return true;
    }
    // The intro pressed away and faded out.
    void passIntro() {
        tap("Canvas/TutorialIntro/OkButton");
        wait(0.6f);
    }
    // Swipes of the four step directions (screen pixels, y upward).
    void swipeRight() { swipe(200, 200); }
    void swipeDown() { swipe(200, -200); }
    void swipeLeft() { swipe(-200, -200); }
    // Does one step of the script the way a player would and lets it take effect.
    void doStep(size_t index) {
        static const char* const joystick = "Canvas/GamePanel/Joystick/";
        switch (index) {
        case 0:
        case 1: swipeRight(); break;
        case 2:
        case 3: swipeDown(); break;
        case 4: tap("Canvas/GamePanel/MenuButton"); break;
        case 5: tap("Canvas/Menu/MainMenu/ButtonSettings"); break;
        case 6: tap("Canvas/Menu/Settings/ButtonJoystick"); break;
        case 7: tap("Canvas/GamePanel/MenuButton"); break;
        case 8:
        case 9: tap(std::string(joystick) + "Left"); break;
        case 10:
        case 11:
        case 14: tap(std::string(joystick) + "Down"); break;
        case 12: tap("Canvas/GamePanel/HintButton"); break;
        case 13: tap("Canvas/HintPanels/BuyHintQuestionPanel/Card/YesButton"); break;
        case 15:
        case 17: tap(std::string(joystick) + "Right"); break;
        case 16: tap(std::string(joystick) + "Up"); break;
        default: break;
        }
        wait(1.0f);
    }
    void doSteps(size_t count) {
        for (size_t i = 0; i < count; ++i)
            doStep(i);
    }
};

} // namespace quarro::test
