// The six fades of the game scene and their callbacks into the scene's controller.
#include "flow/panel_transition.h"

#include "engine/engine.h"
#include "play/game_scene_services.h"
#include "flow/game_script.h"
#include "store/player_controller.h"

namespace quarro {

// Each fade is a flag with timers and opacities set by its starting method; update runs the six
// steps in a fixed order, and a step does nothing while its flag is off. A fade between panels
// covers the old one, swaps objects and calls the controller while the cover is opaque, then
// uncovers the new one. The fades share the two covers and most timers and opacities, so two that
// use the same ones disturb each other when run together. The controller is looked for on this
// object first, then in the scene; without it the fades still run but its callbacks are skipped.
void PanelTransition::start() {
    gameScript_ = object().getComponent<GameScript>();
    if (!gameScript_) gameScript_ = scene().findComponent<GameScript>();
}

void PanelTransition::setCover(const Handle<Image>& cover, float alpha) {
    if (cover) cover->color.a = alpha;
}

void PanelTransition::lobbyToLevelAnimation(float lobbyAnimationDurationValue,
                                            float levelAnimationDurationValue) {
    lobbyToLevel = true;
    lobbyAnimationDuration = lobbyTimeRemaining = lobbyAnimationDurationValue;
    levelAnimationDuration = levelTimeRemaining = levelAnimationDurationValue;
    levelAlpha = 1;
}

void PanelTransition::levelToGameAnimation(float levelAnimationDurationValue,
                                           float gameAnimationDurationValue) {
    levelToGame = true;
    // The platform stays hidden until levelToGameStep shows the game panel.
    show(platform, false);
    levelAnimationDuration = levelTimeRemaining = levelAnimationDurationValue;
    gameAnimationDuration = gameTimeRemaining = gameAnimationDurationValue;
    levelAlpha = 0;
    gameAlpha = 1;
}

// Jumps to the end state of the fade in one call; only the panels and the game cover change, and
// no controller callback is made.
void PanelTransition::levelToGameWithoutAnimation() {
    show(gamePanel, true);
    show(levelObject, false);
    setCover(gameBlockObject, 0);
}

void PanelTransition::gameToLevelAnimation(float gameAnimationDurationValue,
                                           float levelAnimationDurationValue, float delay) {
    // A second request during the fade is ignored, so it cannot restart the delay or the timers.
    if (gameToLevel) return;
    gameToLevelDelay = delay;
    gameToLevel = true;
    gameAnimationDuration = gameTimeRemaining = gameAnimationDurationValue;
    levelAnimationDuration = levelTimeRemaining = levelAnimationDurationValue;
    levelAlpha = 1;
    gameAlpha = 0;
}

void PanelTransition::gameToGameAnimation(float gameAnimationDurationValue) {
    gameAnimationDuration = gameTimeRemaining = gameAnimationDurationValue;
    gameToGame = true;
    gameAlpha = 0;
    // The last run left this set; without the reset the new fade would start by uncovering.
    gameToGameReverse = false;
}

void PanelTransition::gameFinishAnimation() {
    gameFinishAnimationDuration = 1;
    gameFinish = true;
    gameFinishTimeRemaining = 1;
    gameFinishAlpha = 0;
    gameFinishReverse = false;
}

void PanelTransition::gameToTutorialAnimation() {
    asyncLoad = engine().scenes().loadAsync("tutorial");
    // The load starts now but is held back, so the scene cannot take over before
    // levelToTutorialStep has covered the screen.
    if (asyncLoad) asyncLoad->allowSceneActivation = false;
    levelAlpha = 0;
    setCover(levelBlockObject, 0);
    levelToTutorial = true;
}

void PanelTransition::update(float dt) {
    lobbyToLevelStep(dt);
    levelToTutorialStep(dt);
    levelToGameStep(dt);
    gameToLevelStep(dt);
    gameToGameStep(dt);
    gameFinishStep(dt);
}

void PanelTransition::lobbyToLevelStep(float dt) {
    if (lobbyToLevel) {
        anyAnimation = true;
        // The lobby's own fade has already covered its wait: it ends on the first frame here.
        if (lobbyTimeRemaining > 0) {
            lobbyTimeRemaining = 0;
            return;
        }
        levelAlpha -= dt / levelAnimationDuration;
        setCover(levelBlockObject, levelAlpha);
        // The time is tested before dt is taken off, which gives one extra frame and makes up for
        // the opacity reset below. With a duration of 1 and dt of 0.5, the opacity goes to 0.5 and
        // back to 1, then to 0.5, then to 0, where the fade ends.
        if (levelTimeRemaining <= 0) lobbyToLevel = false;
        if (!shown(levelObject)) {
            show(levelObject, true);
            levelAlpha = 1;
        }
        levelTimeRemaining -= dt;
    }
    // Only the fades between level selection and game count here. As this step runs first, a fade
    // that ends later in the same frame is still reported until the next update.
    if (!lobbyToLevel) anyAnimation = levelToGame || gameToLevel;
}

void PanelTransition::levelToTutorialStep(float dt) {
    if (!levelToTutorial) return;
    levelAlpha += dt * tutorialAnimationSpeed;
    setCover(levelBlockObject, levelAlpha);
    if (levelAlpha >= 1) {
        levelToTutorial = false;
        if (asyncLoad) asyncLoad->allowSceneActivation = true;
    }
}

void PanelTransition::levelToGameStep(float dt) {
    if (!levelToGame) return;
    if (levelTimeRemaining > 0) {
        // The opacity grows by the share of the duration that has passed: dt of 0.1 with a
        // duration of 0.5 adds 0.2.
        levelAlpha += dt / levelAnimationDuration;
        setCover(levelBlockObject, levelAlpha);
        levelTimeRemaining -= dt;
        return;
    }
    gameAlpha -= dt / gameAnimationDuration;
    setCover(gameBlockObject, gameAlpha);
    // The player is unlocked only once the uncovering time is used up, not when the game panel
    // appears.
    if (gameTimeRemaining <= 0) {
        levelToGame = false;
        if (gameScript_) gameScript_->unlockPlayerForIntroAnimation();
    }
    // The shown test makes this happen once, on the first frame of the second half, when the level
    // cover is already opaque.
    if (shown(levelObject)) {
        show(levelObject, false);
        if (gameScript_) gameScript_->playRandomMusic();
    }
    if (!shown(gamePanel)) {
        show(gamePanel, true);
        show(platform, true);
        gameAlpha = 1;
    }
    gameTimeRemaining -= dt;
}

void PanelTransition::gameToLevelStep(float dt) {
    if (!gameToLevel) return;
    // The frame that uses up the delay returns too, so the fade itself starts on the next one.
    if (gameToLevelDelay > 0) {
        gameToLevelDelay -= dt;
        return;
    }
    if (gameTimeRemaining > 0) {
        gameAlpha += dt / gameAnimationDuration;
        setCover(gameBlockObject, gameAlpha);
        gameTimeRemaining -= dt;
        // This branch is entered only with time left, so the test holds on just one frame, when
        // the screen is covered. The menu must be closed here, while the game panel is still
        // shown, because Menu::closeMenu unpauses only then; the panel is hidden on the next frame
        // at the earliest.
        if (gameTimeRemaining <= 0 && gameScript_) {
            gameScript_->hideGameOverText();
            if (shown(gameScript_->quitGamePanel)) gameScript_->quitGamePanel->setShown(false);
            if (auto* menu = gameScript_->menu()) menu->closeMenu();
            joystickRule();
            gameScript_->gameOverAdvertiseMain();
        }
        return;
    }
    levelAlpha -= dt / levelAnimationDuration;
    setCover(levelBlockObject, levelAlpha);
    if (levelTimeRemaining <= 0) gameToLevel = false;
    if (shown(gamePanel)) {
        show(gamePanel, false);
        if (gameScript_) {
            gameScript_->clearPlatform();
            gameScript_->playGirisMusic();
        }
    }
    // The level selection appears under an opaque cover, and the opacity is put back to 1 so that
    // uncovering starts from the full value.
    if (!shown(levelObject)) {
        show(platform, false);
        show(levelObject, true);
        levelAlpha = 1;
        if (gameScript_) gameScript_->setLevelBackgroundToPlayedLevel();
    }
    levelTimeRemaining -= dt;
}

void PanelTransition::gameToGameStep(float dt) {
    // An ad on screen holds the fade where it is.
    if (!gameToGame || adShown) return;
    if (!gameToGameReverse) {
        gameAlpha += dt / gameAnimationDuration;
        setCover(gameBlockObject, gameAlpha);
        gameTimeRemaining -= dt;
        // Here the opacity, not the timer, ends each half. It is cut back to exactly 1, so an
        // overshoot such as 1.04 does not lengthen the way down.
        if (gameAlpha >= 1) {
            joystickRule();
            gameToGameReverse = true;
            gameAlpha = 1;
            if (gameScript_) {
                // The level is changed on this one frame, while the cover hides the swap; the rest
                // of the setup follows it.
                gameScript_->selectLastLevel();
                show(platform, true);
                gameScript_->playRandomMusic();
                if (auto* prompts = gameScript_->tutorialPrompts()) {
                    prompts->resetOnEnable();
                    prompts->checkHintButtonVisibility();
                }
                gameScript_->nextLevelAdvertiseMain();
            }
        }
        return;
    }
    gameAlpha -= dt / gameAnimationDuration;
    setCover(gameBlockObject, gameAlpha);
    gameTimeRemaining -= dt;
    if (gameAlpha <= 0) {
        gameToGame = false;
        if (gameScript_) {
            // The player is unlocked only when the cover is fully clear, and the rating panel
            // follows only if the loaded level asks for it.
            gameScript_->unlockPlayerForNoIntroAnimation();
            if (lastLoadedLevel && lastLoadedLevel->rateUs) gameScript_->showRateUsPanel();
        }
    }
}

void PanelTransition::gameFinishStep(float dt) {
    if (!gameFinish) return;
    if (!gameFinishReverse) {
        gameFinishAlpha += dt / gameFinishAnimationDuration;
        setCover(gameBlockObject, gameFinishAlpha);
        gameFinishTimeRemaining -= dt;
        if (gameFinishAlpha >= 1) {
            gameFinishReverse = true;
            gameFinishAlpha = 1;
            // Both are hidden behind the opaque cover, so they are already gone when it clears and
            // the credits start.
            show(platform, false);
            show(joystickContainer, false);
        }
        return;
    }
    gameFinishAlpha -= dt / gameFinishAnimationDuration;
    setCover(gameBlockObject, gameFinishAlpha);
    gameFinishTimeRemaining -= dt;
    if (gameFinishAlpha <= 0) {
        gameFinish = false;
        if (gameScript_) gameScript_->startCreditsAnimation();
    }
}

// The menu's joystick button is a toggle, so the stored setting is checked first: a joystick that
// is on gets switched off, while one that is off is left alone instead of being switched on.
void PanelTransition::joystickRule() {
    if (!gameScript_ || gameScript_->selectedLevel != 2 || !settingsStore) return;
    if (!PlayerController(*settingsStore).getJoystickVisible()) return;
    if (auto* menu = gameScript_->menu()) menu->joystickButtonClick();
}

} // namespace quarro
