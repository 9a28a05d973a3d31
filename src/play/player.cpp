// The characters' behaviour: the frame, movement kinds and their sounds, injected steps, idle and pause.
#include "play/player.h"

#include "engine/engine.h"
#include "engine/scene.h"
#include "store/player_controller.h"
#include "rules/board_rules.h"

#include <memory>

namespace quarro {
namespace {

// A jump that follows a "transit" holds the character this long before it moves.
constexpr float jumpWait = 2;
constexpr int breathRepeats = 3;

} // namespace

// ---- Creation and the frame -------------------------------------------------------------------------

void PlayerBase::awake() {
    // Must come first, because `settings()` reaches the store through the controller. Without a
    // controller or a store, `joystickVisible` keeps its value.
    gameScript = scene().findComponent<BoardRules>();
    if (!playerAnim) playerAnim = object().getComponent<Animator>();
    if (auto pc = settings()) joystickVisible = pc->getJoystickVisible();
}

// The order matters: input may queue a step, a ride sets queued steps aside, and `walkStep` then
// takes what is left in the queue. `walkStep` also runs while falling, since it is what ends a
// walk that was under way.
void PlayerBase::update(float dt) {
    // A pause holds everything except the idle timer: walks, falls and fades keep their state and
    // go on from there afterwards.
    if (paused) {
        idleTimerStep(dt);
        return;
    }
    // Nothing in this class sets the flag back to true, so a character that has fallen or finished
    // plays no more idle animations.
    if (falling || finished) iddlePlay = false;
    if (introAnimationWaiting) waitingTotal = 0;
    if (!falling) {
        if (!locked && !finished && !introAnimationWaiting && !cubeMoving) inputStep();
        // Unlike input, a ride does not depend on `locked`, so a character locked in the middle of
        // a ride is still carried to its end.
        if (!finished && !introAnimationWaiting && playerMovingOnCube) rideStep(dt);
    }
    if (falling) fallStep(dt);
    walkStep(dt);
    if (playerFadeOut) {
        playerFadeOutDuration -= dt;
        if (playerFadeOutDuration <= 0) {
            // Cleared before the hook runs, so one fade-out reports its end once.
            playerFadeOut = false;
            onFadeOutEnded();
        }
    }
    if (hidePlayerAnim) killFadeStep(dt);
    waitingTotal += dt;
    // The first idle animation comes after more than `waitMaxTime` (5) seconds of standing.
    if (iddlePlay && waitingTotal > waitMaxTime) playWaitingIddle();
    idleTimerStep(dt);
}

bool PlayerBase::soundOn() const {
    return gameScript && gameScript->audioSoundOpen;
}

// Makes a new `PlayerController` over the shared store for each call, so callers must be ready for
// an empty result.
std::optional<PlayerController> PlayerBase::settings() const {
    if (!gameScript || !gameScript->settingsStore) return std::nullopt;
    return PlayerController(*gameScript->settingsStore);
}

void PlayerBase::setTrigger(const std::string& trigger) {
    if (playerAnim) playerAnim->setTrigger(trigger);
}

// ---- Movement kinds ---------------------------------------------------------------------------------

void PlayerBase::setCurrentAnimationStateWalking() {
    // A jump with steps still queued stays the current kind, and "transit" is noted in the list
    // instead. A following jump then finds "transit" before it and waits.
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

// Walking fires its trigger at each step. The other kinds compare the last two list entries, so
// that a kind in progress is not started again: jump after jump fires nothing, slide after walk
// fires the slide.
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
    // For a list ending in "transit", jump, the step is held for 2 seconds. `advance` counts the
    // same 2 seconds that the trigger below is delayed by, so animation and movement start
    // together.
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

// The rules add the new cell's kind on arrival, before this runs, so the step that has just ended
// is the last entry but one. A list ending in slide, walk therefore stops the slide. When the
// current kind is still a jump and no slide came before, nothing fires.
void PlayerBase::stopCharWalkingAnimation() {
    const size_t n = animationList.size();
    if (n > 1 && animationList[n - 2] == ANIM_KEY_SLIDE)
        setTrigger(ANIM_KEY_SLIDE_STOP);
    else if (ANIM_CURRENT_MOVEMENT_KEY == ANIM_KEY_WALK)
        setTrigger(ANIM_KEY_STOP);
}

// ---- Injected steps ---------------------------------------------------------------------------------

void PlayerBase::addMoveQueue(const std::vector<Vec3>& routeList, bool before) {
    moveQueue.insert(before ? moveQueue.begin() : moveQueue.end(), routeList.begin(), routeList.end());
}

// The recording begins with the steps already queued; `movePlayer` then adds each accepted one.
void PlayerBase::startRecordPlayerMove() {
    recordPlayerMove = true;
    recordRouteList = moveQueue;
}

// The recorded steps go straight into the queue, so the replay passes no refusal checks and
// reports no moves.
void PlayerBase::stopAndReplayPlayerMove() {
    recordPlayerMove = false;
    addMoveQueue(recordRouteList, false);
}

// A step under way is not cut off; `walking` stays set and the character still reaches its cell.
void PlayerBase::stopPlayer() {
    moveQueue.clear();
    stopCharWalkingAnimation();
    stopWakingAudio();
}

// ---- Idle and pause ---------------------------------------------------------------------------------

void PlayerBase::playWaitingIddle() {
    // Starting below zero spaces out the repeats: from -3 to past 5 takes 8 seconds.
    waitingTotal = -3;
    setTrigger(ANIM_KEY_IDLE);
    if (soundOn()) playBreath(breathRepeats);
}

void PlayerBase::playBreath(int times) {
    // The count is shared so that it outlives this call and stays the same one however often the
    // routine is copied. Each run returns the clip's length as the wait before the next, so the
    // breaths do not overlap.
    auto left = std::make_shared<int>(times);
    engine().scheduler().startRoutine(*this, "PlayAudio", [this, left]() -> std::optional<float> {
        if (*left <= 0 || !breathAudio) return std::nullopt;
        --*left;
        breathAudio->play();
        return breathAudio->clip ? breathAudio->clip->length() : 0.0f;
    });
}

// Calls must alternate with `unPauseAnimation`: a second pause in a row would save 0 as the speed
// to return to.
void PlayerBase::pauseAnimation() {
    if (!playerAnim) return;
    lastAnimationSpeed = playerAnim->speed;
    playerAnim->speed = 0;
}

void PlayerBase::unPauseAnimation() {
    if (playerAnim) playerAnim->speed = lastAnimationSpeed;
}

} // namespace quarro
