// The fades between the level selection and the game, from level to level, into the credits and into
// the tutorial scene, and what each fade starts at its darkest and at its end.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/ui.h"
#include "level/level_data.h"
#include "play/game_scene_services.h"

#include <memory>
#include <optional>

namespace quarro {

class GameScript;
class SettingsStore;

// On the same object as the game scene's controller. Each transition is a flag with its own clock,
// advanced once per frame; several can run at once.
class PanelTransition : public SceneTransitions {
  public:
    // ---- Scene wiring ----
    Handle<GameObject> levelObject;
    Handle<GameObject> gamePanel;
    Handle<GameObject> platform;
    Handle<GameObject> joystickContainer;
    // Full-screen covers over the level selection and over the game panel.
    Handle<Image> levelBlockObject;
    Handle<Image> gameBlockObject;
    SettingsStore* settingsStore = nullptr;

    // ---- State ----
    bool lobbyToLevel = false, levelToGame = false, gameToLevel = false, gameToGame = false,
         levelToTutorial = false, gameFinish = false;
    bool gameToGameReverse = false, gameFinishReverse = false;
    // A transition that blocks the level buttons is running.
    bool anyAnimation = false;
    bool adShown = false;
    float lobbyAnimationDuration = 1, levelAnimationDuration = 1, gameAnimationDuration = 1,
          gameFinishAnimationDuration = 1;
    float tutorialAnimationSpeed = 1;
    float levelAlpha = 0, gameAlpha = 0, gameFinishAlpha = 0;
    float lobbyTimeRemaining = 0, levelTimeRemaining = 0, gameTimeRemaining = 0, gameFinishTimeRemaining = 0;
    float gameToLevelDelay = 0;
    std::optional<LevelDO> lastLoadedLevel;
    std::shared_ptr<SceneLoad> asyncLoad;

    void start() override;
    void update(float dt) override;

    // ---- Starters ----
    void lobbyToLevelAnimation(float lobbyAnimationDurationValue, float levelAnimationDurationValue);
    void levelToGameAnimation(float levelAnimationDurationValue, float gameAnimationDurationValue);
    void levelToGameWithoutAnimation();
    void gameToLevelAnimation(float gameAnimationDurationValue, float levelAnimationDurationValue,
                              float delay);
    void gameToGameAnimation(float gameAnimationDurationValue);
    void gameFinishAnimation();
    void gameToTutorialAnimation();

    bool gameToGamePlaying() const override { return gameToGame; }
    void setLastLoadedLevel(const LevelDO& level) { lastLoadedLevel = level; }
    void transitionAdShow() override { adShown = true; }
    void transitionAdHide() override { adShown = false; }
    bool isAdShown() const { return adShown; }

  private:
    void lobbyToLevelStep(float dt);
    void levelToTutorialStep(float dt);
    void levelToGameStep(float dt);
    void gameToLevelStep(float dt);
    void gameToGameStep(float dt);
    void gameFinishStep(float dt);
    // The joystick is hidden again after level 2, whose prompt shows it.
    void joystickRule();
    static void setCover(const Handle<Image>& cover, float alpha);
    static bool shown(const Handle<GameObject>& o) { return o && o->shown(); }
    static void show(const Handle<GameObject>& o, bool on) {
        if (o) o->setShown(on);
    }

    Handle<GameScript> gameScript_;
};

} // namespace quarro
