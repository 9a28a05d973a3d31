// The characters' behaviour: requests, the one-cell walk and arrival, kinds and sounds, rides, death, fades.
#include "play/player.h"

#include "engine/engine.h"
#include "engine/scene.h"
#include "store/player_controller.h"
#include "rules/board_rules.h"
#include "rules/cube.h"
#include "rules/tutorial_prompts.h"

#include <algorithm>
#include <cmath>

namespace quarro {
namespace {

// Falling and fading characters drop toward this height.
constexpr float fallHeight = -100;
// Seconds from the kill animation to the return to the level selection.
constexpr float killFadeOutDuration = 3.18f;
// A jump that follows a "transit" holds the character this long before it moves.
constexpr float jumpWait = 2;
constexpr int breathRepeats = 3;
// A float sum of frame steps falls short of a whole cell by a few millionths (at 60 frames a second
// 40 steps of 0.025 leave 4e-7), which would end every step one frame late.
constexpr float arrivalSlack = 1e-4f;

Vec3 toVec3(Vec2 v) {
    return {v.x, v.y, 0};
}

Vec3 vectorOf(Direction direction) {
    switch (direction) {
    case Direction::UP: return directions::up;
    case Direction::DOWN: return directions::down;
    case Direction::LEFT: return directions::left;
    case Direction::RIGHT: return directions::right;
    }
    return {};
}

} // namespace

std::optional<float> facingAngle(Vec3 direction) {
    if (direction == directions::up) return 0.0f;
    if (direction == directions::down) return 180.0f;
    if (direction == directions::left) return -90.0f;
    if (direction == directions::right) return 90.0f;
    return std::nullopt;
}

namespace {

// Board-local forward of a character turned by `degrees` about the vertical axis.
Vec3 forwardOf(float degrees) {
    const float r = degrees * 3.14159265358979f / 180.0f;
    return {std::sin(r), 0, std::cos(r)};
}

int32_t truncated(float v) {
    return static_cast<int32_t>(std::trunc(v));
}

} // namespace

// ---- Creation and the frame ------------------------------------------------------------------------

void PlayerBase::awake() {
    gameScript = scene().findComponent<BoardRules>();
    if (!playerAnim) playerAnim = object().getComponent<Animator>();
    if (auto pc = settings()) joystickVisible = pc->getJoystickVisible();
}

void PlayerBase::update(float dt) {
    if (paused) {
        idleTimerStep(dt);
        return;
    }
    if (falling || finished) iddlePlay = false;
    if (introAnimationWaiting) waitingTotal = 0;
    if (!falling) {
        if (!locked && !finished && !introAnimationWaiting && !cubeMoving) inputStep();
        if (!finished && !introAnimationWaiting && playerMovingOnCube) rideStep(dt);
    }
    if (falling) fallStep(dt);
    walkStep(dt);
    if (playerFadeOut) {
        playerFadeOutDuration -= dt;
        if (playerFadeOutDuration <= 0) {
            playerFadeOut = false;
            onFadeOutEnded();
        }
    }
    if (hidePlayerAnim) killFadeStep(dt);
    waitingTotal += dt;
    if (iddlePlay && waitingTotal > waitMaxTime) playWaitingIddle();
    idleTimerStep(dt);
}

bool PlayerBase::soundOn() const {
    return gameScript && gameScript->audioSoundOpen;
}

std::optional<PlayerController> PlayerBase::settings() const {
    if (!gameScript || !gameScript->settingsStore) return std::nullopt;
    return PlayerController(*gameScript->settingsStore);
}

void PlayerBase::setTrigger(const std::string& trigger) {
    if (playerAnim) playerAnim->setTrigger(trigger);
}

// ---- Input -----------------------------------------------------------------------------------------

void PlayerBase::inputStep() {
    const Input& in = engine().input();
    if (!joystickVisible) {
        if (in.pointerWentDown()) startPosition = toVec3(in.pointerPosition());
        if (in.pointerWentUp() && startPosition != unsetPosition) {
            endPosition = toVec3(in.pointerPosition());
            dir = recognizeDirection();
            if (dir != Vec3{}) {
                inputMove(dir);
                resetMousePositions();
            }
        }
    }
    if (!readsArrowKeys()) return;
    // The arrow keys, and a game controller's d-pad or left stick.
    if (in.leftWentDown()) inputMove(directions::left);
    if (in.rightWentDown()) inputMove(directions::right);
    if (in.upWentDown()) inputMove(directions::up);
    if (in.downWentDown()) inputMove(directions::down);
}

Vec3 swipeDirection(Vec3 start, Vec3 end, float tolerance) {
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    if (!(std::abs(dx) > tolerance && std::abs(dy) > tolerance)) return {};
    // The board's axes run diagonally across the screen in the three-quarter view.
    if (dx < 0) return dy > 0 ? directions::up : directions::left;
    return dy > 0 ? directions::right : directions::down;
}

Vec3 PlayerBase::recognizeDirection() const {
    return swipeDirection(startPosition, endPosition, touchTolerance);
}

void PlayerBase::resetMousePositions() {
    startPosition = unsetPosition;
    endPosition = unsetPosition;
}

void PlayerBase::joystickPress(Direction direction) {
    if (falling || locked || finished || introAnimationWaiting || cubeMoving) return;
    if (joystickRefused(direction)) return;
    movePlayer(vectorOf(direction));
}

bool PlayerBase::refusesStep(Vec3 direction) const {
    if (!moveQueue.empty() || walking) return true;
    if (!gameScript || gameScript->getPlayerCount() < 2) return false;
    const LevelDO& level = gameScript->getLoadedLevel();
    int32_t row = pInfo.x;
    int32_t column = pInfo.y;
    // The cell asked for, before any mirroring.
    if (direction == directions::left) --column;
    else if (direction == directions::right) ++column;
    else if (direction == directions::up) --row;
    else if (direction == directions::down) ++row;
    if (column < 0 || column >= level.width) column = -1;
    if (row < 0 || row >= level.height) row = -1;
    return row >= 0 && column >= 0 && gameScript->playerIntersection(pInfo.playerId, row, column);
}

Vec3 PlayerBase::walkedDirection(Vec3 direction) const {
    return mirror ? -direction : direction;
}

// ---- Walking ---------------------------------------------------------------------------------------

void PlayerBase::walkStep(float dt) {
    if (walking) {
        if (falling)
            stopWalking();
        else
            advance(dt);
        return;
    }
    if ((finished || locked) && !moveQueue.empty()) {
        moveQueue.clear();
        stopCharWalkingAnimation();
        stopWakingAudio();
    }
    if (!falling && !moveQueue.empty() && waitForWalkingMovement <= 0) {
        const Vec3 direction = moveQueue.front();
        moveQueue.erase(moveQueue.begin());
        startWalking(direction);
    }
}

void PlayerBase::startWalking(Vec3 direction) {
    onStepStarting();
    const Vec3 p = object().localPosition;
    pInfo.beforeX = -truncated(p.z);
    pInfo.beforeY = truncated(p.x);
    turnPlayer(direction);
    difference = 1;
    walking = true;
    startCharWalkingAnimation();
    if (walkAudio && !walkAudio->isPlaying() && soundOn()) walkAudio->play();
}

void PlayerBase::advance(float dt) {
    if (waitForWalkingMovement > 0) {
        waitForWalkingMovement = std::max(0.0f, waitForWalkingMovement - dt);
        return;
    }
    GameObject& self = object();
    difference -= dt * walkSpeed;
    self.localPosition += forwardOf(self.localEuler.y) * (dt * walkSpeed);
    setExactPosition();
    if (difference <= arrivalSlack) {
        self.localPosition = roundIt(self.localPosition);
        stopWalking();
    }
}

void PlayerBase::stopWalking() {
    walking = false;
    if (gameScript) gameScript->breakCube(pInfo);
    setExactPosition();
    if (gameScript) gameScript->checkGameStatus(pInfo);
    if (moveQueue.empty()) {
        stopCharWalkingAnimation();
        stopWakingAudio();
    }
    waitingTotal = 0;
    onStepEnded();
}

void PlayerBase::turnPlayer(Vec3 direction) {
    if (std::optional<float> angle = facingAngle(direction)) object().localEuler = {0, *angle, 0};
}

void PlayerBase::setExactPosition() {
    const Vec3 p = object().localPosition;
    pInfo.x = -roundToEven(p.z);
    pInfo.y = roundToEven(p.x);
}

Vec3 PlayerBase::roundIt(Vec3 v) {
    return {static_cast<float>(roundToEven(v.x)), 0.5f, static_cast<float>(roundToEven(v.z))};
}

// ---- Movement kinds --------------------------------------------------------------------------------

void PlayerBase::setCurrentAnimationStateWalking() {
    if (ANIM_CURRENT_MOVEMENT_KEY == ANIM_KEY_JUMP && !moveQueue.empty()) {
        animationList.push_back(ANIM_KEY_SILLY);
        return;
    }
    ANIM_CURRENT_MOVEMENT_KEY = ANIM_KEY_WALK;
    animationList.push_back(ANIM_KEY_WALK);
}

void PlayerBase::setCurrentAnimationStateSliding() {
    ANIM_CURRENT_MOVEMENT_KEY = ANIM_KEY_SLIDE;
    animationList.push_back(ANIM_KEY_SLIDE);
}

void PlayerBase::setCurrentAnimationStateJump() {
    ANIM_CURRENT_MOVEMENT_KEY = ANIM_KEY_JUMP;
    animationList.push_back(ANIM_KEY_JUMP);
}

void PlayerBase::fireMovementKey(const std::string& key) {
    setTrigger(key);
    startWalkingAudio(key);
}

void PlayerBase::startCharWalkingAnimation() {
    if (ANIM_CURRENT_MOVEMENT_KEY == ANIM_KEY_WALK) {
        fireMovementKey(ANIM_KEY_WALK);
        return;
    }
    const size_t n = animationList.size();
    if (n == 1) {
        if (animationList.front() != ANIM_KEY_SILLY) fireMovementKey(ANIM_CURRENT_MOVEMENT_KEY);
        return;
    }
    if (n < 2) return;
    const std::string& last = animationList[n - 1];
    const std::string& previous = animationList[n - 2];
    if (last == ANIM_KEY_JUMP && previous == ANIM_KEY_SILLY) waitForWalkingMovement = jumpWait;
    if (last == previous || last == ANIM_KEY_SILLY) return;
    if (waitForWalkingMovement > 0)
        engine().scheduler().invoke(*this, "setPlayerCurrentTrigger", waitForWalkingMovement,
                                    [this] { setPlayerCurrentTrigger(); });
    else
        fireMovementKey(ANIM_CURRENT_MOVEMENT_KEY);
}

void PlayerBase::setPlayerCurrentTrigger() {
    fireMovementKey(ANIM_CURRENT_MOVEMENT_KEY);
}

void PlayerBase::stopCharWalkingAnimation() {
    const size_t n = animationList.size();
    if (n > 1 && animationList[n - 2] == ANIM_KEY_SLIDE)
        setTrigger(ANIM_KEY_SLIDE_STOP);
    else if (ANIM_CURRENT_MOVEMENT_KEY == ANIM_KEY_WALK)
        setTrigger(ANIM_KEY_STOP);
}

// ---- Injected steps --------------------------------------------------------------------------------

void PlayerBase::addMoveQueue(const std::vector<Vec3>& routeList, bool before) {
    moveQueue.insert(before ? moveQueue.begin() : moveQueue.end(), routeList.begin(), routeList.end());
}

void PlayerBase::startRecordPlayerMove() {
    recordPlayerMove = true;
    recordRouteList = moveQueue;
}

void PlayerBase::stopAndReplayPlayerMove() {
    recordPlayerMove = false;
    addMoveQueue(recordRouteList, false);
}

void PlayerBase::stopPlayer() {
    moveQueue.clear();
    stopCharWalkingAnimation();
    stopWakingAudio();
}

// ---- Riding and transfer ---------------------------------------------------------------------------

void PlayerBase::startCubeMoving(const CubeSourceList& destinations) {
    playerMovingOnCube = true;
    lastPosition = object().localPosition;
    cubeMoveDestinationList.insert(cubeMoveDestinationList.end(), destinations.begin(), destinations.end());
    if (!cubeMoveDestinationList.empty()) {
        cubeMoveCurrentDestination = cubeMoveDestinationList.front();
        cubeMoveDestinationList.erase(cubeMoveDestinationList.begin());
    }
}

void PlayerBase::rideStep(float dt) {
    // Steps queued during the ride wait for its end; left in the queue they would be walked off
    // the moving piece, and copied every frame they would be walked many times over.
    temporaryMoveQueue.insert(temporaryMoveQueue.end(), moveQueue.begin(), moveQueue.end());
    moveQueue.clear();
    // The rules see every cell the character is carried over.
    stopWalking();
    if (!cubeMoveCurrentDestination || cubeMoveCurrentDestination->position == noPosition) {
        stopCubeMoving();
        return;
    }
    GameObject& self = object();
    const Vec3 waypoint = cubeMoveCurrentDestination->position;
    const Vec3 target{waypoint.x, self.localPosition.y, waypoint.z};
    const float d = distance(self.localPosition, target);
    if (d > 0.5f) lastPosition = self.localPosition;
    self.localPosition += (target - lastPosition) * (dt * cubeMoveSpeed);
    setExactPosition();
    if (d > rideWaypointReachedDistance()) return;
    if (!cubeMoveDestinationList.empty()) {
        cubeMoveCurrentDestination = cubeMoveDestinationList.front();
        cubeMoveDestinationList.erase(cubeMoveDestinationList.begin());
        return;
    }
    stopCubeMoving();
    moveQueue.insert(moveQueue.end(), temporaryMoveQueue.begin(), temporaryMoveQueue.end());
    temporaryMoveQueue.clear();
}

void PlayerBase::stopCubeMoving() {
    playerMovingOnCube = false;
    cubeMoveDestinationList.clear();
    // The record is the piece's too: the rider, a frame ahead of its piece, often reaches the last
    // waypoint first, and marking it "nowhere" would send the piece after it for ever, holding every
    // character. Only the piece ends a waypoint; the rider just lets go of it.
    cubeMoveCurrentDestination.reset();
    object().localPosition = roundIt(object().localPosition);
}

void PlayerBase::moveToTransferDestination(Vec3 dest) {
    const Vec3 p = object().localPosition;
    pInfo.beforeX = -truncated(p.z);
    pInfo.beforeY = truncated(p.x);
    object().localPosition = dest;
    pInfo.x = -truncated(dest.z);
    pInfo.y = truncated(dest.x);
}

// ---- Death, loss, idle and pause -------------------------------------------------------------------

void PlayerBase::die() {
    if (gameScript) {
        gameScript->noteFall(*this);
        gameScript->showGameOverText();
        gameScript->lockOtherPlayers(pInfo.playerId);
    }
    falling = true;
    if (dieAudio && soundOn()) dieAudio->play();
    setTrigger(ANIM_KEY_FALLING);
}

void PlayerBase::sinkToward(float height, float fraction) {
    const Vec3 p = object().worldPosition();
    object().setWorldPosition(lerp(p, Vec3{p.x, height, p.z}, fraction));
}

void PlayerBase::fallStep(float dt) {
    if (fallDelayTotal >= fallDelay) {
        sinkToward(fallHeight, fallSpeed * 0.01f * dt);
        const float height = object().worldPosition().y;
        if (height <= stopFallPosition) {
            falling = false;
            scene().destroy(&object());
        }
        if (height <= restartFallPosition && gameScript) gameScript->gameOverPlayerFalled();
    }
    fallDelayTotal += dt;
    if (walkAudio && walkAudio->isPlaying()) stopWakingAudio();
}

void PlayerBase::playKillAnimation(float delay) {
    if (dieAnimationPlaying) return;
    dieAnimationPlaying = true;
    setTrigger(ANIM_KEY_DIE);
    playerFadeOutDuration = killFadeOutDuration;
    playerFadeOut = true;
    hidePlayerAnim = true;
    hideplayerAnimationDelay = delay;
}

void PlayerBase::hidePlayer(float delay) {
    hideplayerAnimationDelay = delay;
    hidePlayerAnim = true;
}

void PlayerBase::killFadeStep(float dt) {
    if (hideplayerAnimationDelay > 0) {
        hideplayerAnimationDelay -= dt;
        if (hideplayerAnimationDelay <= 0) {
            for (const auto& body : playerRenderers)
                if (body && body->material) body->material->shader = Material::Shader::TransparentDiffuse;
            if (bearRenderer && bearRenderer->material)
                bearRenderer->material->shader = Material::Shader::TransparentDiffuse;
        }
        return;
    }
    if (!fallingFromKillTriggered) {
        setTrigger(ANIM_KEY_FALLING);
        fallingFromKillTriggered = true;
    }
    sinkToward(fallHeight, fallSpeed * 0.01f * dt);
    const float a = std::atan(dt);
    for (const auto& body : playerRenderers) {
        if (!body || !body->material) continue;
        body->material->color.a -= a;
        if (body->material->color.a <= 0) hidePlayerAnim = false;
    }
    if (bearRenderer && bearRenderer->material) bearRenderer->material->color.a -= a;
}

void PlayerBase::playWaitingIddle() {
    waitingTotal = -3;
    setTrigger(ANIM_KEY_IDLE);
    if (soundOn()) playBreath(breathRepeats);
}

void PlayerBase::playBreath(int times) {
    auto left = std::make_shared<int>(times);
    engine().scheduler().startRoutine(*this, "PlayAudio", [this, left]() -> std::optional<float> {
        if (*left <= 0 || !breathAudio) return std::nullopt;
        --*left;
        breathAudio->play();
        return breathAudio->clip ? breathAudio->clip->length() : 0.0f;
    });
}

void PlayerBase::pauseAnimation() {
    if (!playerAnim) return;
    lastAnimationSpeed = playerAnim->speed;
    playerAnim->speed = 0;
}

void PlayerBase::unPauseAnimation() {
    if (playerAnim) playerAnim->speed = lastAnimationSpeed;
}

// ---- The game scene's character --------------------------------------------------------------------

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
        auto pc = settings();
        if (!pc || pc->playerFalledBefore() || !offBoard) return false;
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

// ---- The tutorial scene's character ----------------------------------------------------------------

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
