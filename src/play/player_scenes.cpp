// The game scene's and the tutorial scene's characters: what each does with a request, a step and a sound.
#include "play/player.h"

#include "engine/engine.h"
#include "store/player_controller.h"
#include "rules/board_rules.h"
#include "rules/cube.h"
#include "rules/tutorial_prompts.h"

#include <algorithm>

namespace quarro {

// ---- The game scene's character ---------------------------------------------------------------------

TutorialPrompts* Player::tutorialController() const {
    return gameScript && !gameScript->hintReplayPlaying ? gameScript->getTutorialController() : nullptr;
}

void Player::movePlayer(Vec3 direction) {
    stoptHintButtonHighlight();
    if (TutorialPrompts* prompts = tutorialController()) prompts->closeFirstFallText();
    // The prompts look at the cell the character would really walk to, so a mirrored press is
    // judged by where it leads, not by the button pressed.
    if (promptsRefuse(walkedDirection(direction))) return;
    if (refusesStep(direction)) return;
    if (gameScript) gameScript->beforeMoveAccepted();
    const Vec3 walked = walkedDirection(direction);
    if (recordPlayerMove) recordRouteList.push_back(walked);
    moveQueue.push_back(walked);
    ++moveCounter;
    if (gameScript) gameScript->playerMoved(PlayerMove(pInfo.playerId, walked));
}

bool Player::fallenBefore(const PlayerController& pc) {
    const SettingsStore* store = gameScript ? gameScript->settingsStore : nullptr;
    if (!store) return pc.playerFalledBefore();
    if (store != fallenStore_ || fallenChanges_ != store->changes()) {
        fallenBefore_ = pc.playerFalledBefore();
        fallenStore_ = store;
        fallenChanges_ = store->changes();
    }
    return fallenBefore_;
}

void Player::demonstrateFirstFall(Vec3 direction, TutorialPrompts* prompts) {
    if (prompts) prompts->openFirstFallText();
    gameScript->createFirstFallPlayerObject(object().localPosition, direction);
    if (auto pc = settings(); pc && !pc->playerFalledBefore()) pc->playerFirstFall();
}

bool Player::promptsRefuse(Vec3 direction) {
    if (!gameScript) return false;
    TutorialPrompts* prompts = tutorialController();
    const int32_t c = moveCounter;
    const CubeBase* under = gameScript->getCubeFromPositionIndex(pInfo.x, pInfo.y);
    const bool offBoard = under && !gameScript->getCubeFromDirection(direction, under->cubeInfo.cubeId);

    if (gameScript->getSelectedLevel() != 1) {
        // Until the player has once seen the demonstration, it replaces the first step off the board.
        // Without a store nothing can remember having shown it, so it is not shown at all.
        // A step on the board asks no store.
        if (!offBoard) return false;
        auto pc = settings();
        if (!pc || fallenBefore(*pc)) return false;
        demonstrateFirstFall(direction, prompts);
        return true;
    }

    if (offBoard) {
        const bool ghostFalling = std::any_of(gameScript->playersFalling.begin(), gameScript->playersFalling.end(),
                                              [](const Handle<GameObject>& ghost) { return bool(ghost); });
        if (!ghostFalling && c >= 4) demonstrateFirstFall(direction, prompts);
        return true;
    }
    if (under && prompts) {
        prompts->closeFirstFallText();
        if (c >= 3) {
            prompts->closeAllFirstTutorialHands();
            if (prompts->playerFreeTextShowedOnce) {
                prompts->closePlayerFreeText();
            } else {
                prompts->openPlayerFreeText();
                prompts->playerFreeTextShowedOnce = true;
            }
        } else {
            prompts->openFirstTutorialHandNext();
        }
    }
    if (c >= 4 && prompts) prompts->closeCrossOverAllCubeText();
    return false;
}

bool Player::joystickRefused(Direction direction) const {
    if (!gameScript || gameScript->getSelectedLevel() != 2) return false;
    const TutorialPrompts* prompts = tutorialController();
    // While the level-2 walk-through points at one joystick button, only that button moves.
    return prompts && !prompts->joyStickPointerHandShown(direction) && prompts->joystickTutorialFinished &&
           prompts->anyJoystickHandActive();
}

void Player::onStepEnded() {
    TutorialPrompts* prompts = tutorialController();
    if (!prompts) return;
    const int32_t c = moveCounter;
    const int32_t level = gameScript->getSelectedLevel();
    if (level == 2) {
        if (!prompts->joystickTutorialFinished && c >= 3 && !prompts->secondTutorialLevelShown())
            gameScript->startOpenJoystickTutorial();
        if (c >= 4 && c <= 6) {
            prompts->enablePossibleJoystickPointers();
        } else if (c > 6) {
            prompts->disableAllJoystickPointers();
            prompts->closetapJoyStickText();
        }
    } else if (level == 3) {
        if (!prompts->useHintTutorialStarted && c >= 4) gameScript->startUseHintTutorial();
        if (prompts->useHintTutorialStarted && c >= 4 && prompts->useHintTutorialGoAfterVessa)
            prompts->disableUseHintTutorial();
        if (prompts->useHintTutorialStarted && c >= 4 && prompts->useHintTutorialHintBought) prompts->goAfterVessa();
    }
}

void Player::onFadeOutEnded() {
    if (gameScript) gameScript->goGameToLevel(0);
}

void Player::startWalkingAudio(const std::string& key) {
    int slot = -1;
    if (key == ANIM_KEY_WALK) slot = WALK_SOUND;
    else if (key == ANIM_KEY_JUMP) slot = JUMP_SOUND;
    else if (key == ANIM_KEY_SLIDE) slot = SLIDE_SOUND;
    if (slot < 0 || static_cast<size_t>(slot) >= aSources.size()) return;
    const Handle<AudioSource>& picked = aSources[static_cast<size_t>(slot)];
    if (walkAudio == picked) return;
    if (walkAudio) walkAudio->stop();
    walkAudio = picked;
}

void Player::stopWakingAudio() {
    for (int slot : {WALK_SOUND, SLIDE_SOUND, JUMP_SOUND}) {
        if (static_cast<size_t>(slot) >= aSources.size()) continue;
        const Handle<AudioSource>& source = aSources[static_cast<size_t>(slot)];
        if (source && source->isPlaying()) source->stop();
    }
}

void Player::idleTimerStep(float dt) {
    if (!gameScript || gameScript->getSelectedLevel() < 4) return;
    if (moveCounter <= waitMoveCount || hintHighlightAnimationEnabled) return;
    if (currentTimeForHintHightlight > 0) currentTimeForHintHightlight -= dt;
    if (currentTimeForHintHightlight <= 0) startHintButtonHighlight();
}

void Player::startHintButtonHighlight() {
    engine().log().write("Hint Button highlighted");
    hintHighlightAnimationEnabled = true;
    currentTimeForHintHightlight = waitTimeForHintHightlight;
}

void Player::stoptHintButtonHighlight() {
    hintHighlightAnimationEnabled = false;
    currentTimeForHintHightlight = waitTimeForHintHightlight;
}

// ---- The tutorial scene's character -----------------------------------------------------------------

void PlayerTutorial::awake() {
    PlayerBase::awake();
    tutorialActionListener = scene().findComponent<WalkingListener>();
}

void PlayerTutorial::movePlayer(Vec3 direction) {
    if (refusesStep(direction)) return;
    // The script follows the direction asked for, so it is reported and recorded unmirrored.
    if (gameScript) gameScript->playerMoved(PlayerMove(pInfo.playerId, direction));
    if (recordPlayerMove) recordRouteList.push_back(direction);
    moveQueue.push_back(walkedDirection(direction));
}

void PlayerTutorial::stopWakingAudio() {
    if (walkAudio && walkAudio->isPlaying()) walkAudio->stop();
}

void PlayerTutorial::onStepStarting() {
    if (tutorialActionListener) tutorialActionListener->setWalking(true);
}

void PlayerTutorial::onStepEnded() {
    if (tutorialActionListener) tutorialActionListener->setWalking(false);
}

} // namespace quarro
