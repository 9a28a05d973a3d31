// The characters: identity and cell, the walking character with its input, its ghosts and trigger names.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"
#include "level/level_data.h"
#include "play/player_state.h"
#include "rules/cube_source.h"

namespace quarro {

class BoardRules;
class PlayerController;
class SettingsStore;
class TutorialPrompts;

// One accepted move, as reported to the hint tracking.
struct PlayerMove {
    PlayerMove(int32_t id, Vec3 direction) : playerId(id), dir(direction) {}
    int32_t playerId;
    Vec3 dir;
};

// The four step directions in board space; compared by exact equality.
namespace directions {
inline constexpr Vec3 up{0, 0, 1};
inline constexpr Vec3 down{0, 0, -1};
inline constexpr Vec3 left{-1, 0, 0};
inline constexpr Vec3 right{1, 0, 0};
} // namespace directions

// The turn about the vertical axis, in degrees, that faces a character (or its ghost) along one of the
// four step directions; none for any other vector.
std::optional<float> facingAngle(Vec3 direction);

// The step direction of a swipe from `start` to `end` (screen pixels, y upward): only a diagonal one
// that travels more than `tolerance` on both axes moves; zero otherwise.
Vec3 swipeDirection(Vec3 start, Vec3 end, float tolerance);

// The behaviour shared by the game scene's and the tutorial scene's character: it turns one-cell move
// requests into walks, hands every arrival to the scene's `BoardRules` (found once), rides moving
// pieces, falls, fades and idles. Where the two scenes differ, the difference is one of the
// protected hooks at the end. A character without a controller walks but reports to nobody.
class PlayerBase : public Component, public PlayerAnimKeys, public PlayerState {
public:
    // Order of the sound sources a character template provides.
    enum SoundSlot : int { DIE_SOUND = 0, WALK_SOUND = 1, BREATH_SOUND = 2, SLIDE_SOUND = 3, JUMP_SOUND = 4 };

    // A pointer position nobody has recorded.
    static constexpr Vec3 unsetPosition{-std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity()};

    // The scene's board controller.
    Handle<BoardRules> gameScript;

    // Body meshes, faded when the level is lost; each has a material of its own.
    std::vector<Handle<MeshRenderer>> playerRenderers;
    // Zode's bear, faded with the body; none for Vessa.
    Handle<MeshRenderer> bearRenderer;
    // What the character is doing (`PlayerState`, the base above) lives apart from its settings and
    // wiring here, so that a board state copies it whole.
    float fallSpeed = 0.1f;
    float stopFallPosition = -50;
    float restartFallPosition = -10;
    bool introAnimationWaiting = true;
    bool paused = false;
    Vec3 startPosition{};
    Vec3 endPosition{};
    float touchTolerance = 10;
    float walkSpeed = 1.5f;
    float fallDelay = 1;
    Handle<Animator> playerAnim;
    float lastAnimationSpeed = 0;
    Vec3 dir{};
    bool joystickVisible = false;
    Handle<AudioSource> dieAudio;
    Handle<AudioSource> walkAudio;
    Handle<AudioSource> breathAudio;
    float waitingTotal = 0;
    float waitMaxTime = 5;
    float cubeMoveSpeed = 2;
    // Ride waypoints still to come, and the one being approached; shared with the moving piece, so a
    // board state keeps them apart from `PlayerState` and shares them again when it is put back.
    CubeSourceList cubeMoveDestinationList;
    std::shared_ptr<CubeSource> cubeMoveCurrentDestination;

    void awake() override;
    void update(float dt) override;

    // ---- Input ----
    // One move request; refused while walking, with a step queued, or toward the other character.
    virtual void movePlayer(Vec3 direction) = 0;
    void joystickLeft() { joystickPress(Direction::LEFT); }
    void joystickRight() { joystickPress(Direction::RIGHT); }
    void joystickUp() { joystickPress(Direction::UP); }
    void joystickDown() { joystickPress(Direction::DOWN); }
    void resetMousePositions();
    // The step direction of the recorded swipe; zero when it is too short or not diagonal.
    Vec3 recognizeDirection() const;

    // ---- Walking ----
    void startWalking(Vec3 direction);
    void stopWalking();
    void turnPlayer(Vec3 direction);
    // `pInfo` follows the rounded position.
    void setExactPosition();
    // (nearest x, 0.5, nearest z), an exact half to the even neighbour.
    static Vec3 roundIt(Vec3 v);
    bool getPlayerIsWalking() const { return walking; }
    bool isPlayerWalking() const { return walking; }

    // ---- Movement kinds, set by the rules after each arrival ----
    void setCurrentAnimationStateWalking();
    void setCurrentAnimationStateSliding();
    void setCurrentAnimationStateJump();
    void startCharWalkingAnimation();
    void stopCharWalkingAnimation();
    // Fires the current movement kind (called by name after a jump's wait).
    void setPlayerCurrentTrigger();
    // Stops every movement sound that plays.
    virtual void stopWakingAudio() = 0;

    // ---- Steps the rules inject ----
    // `before`: the whole list goes in front of the queued steps; otherwise behind them.
    void addMoveQueue(const std::vector<Vec3>& routeList, bool before);
    void startRecordPlayerMove();
    void stopAndReplayPlayerMove();
    // Drops the queued steps and stops the walking animation and sound.
    void stopPlayer();
    // Rides the piece underneath along `destinations`.
    void startCubeMoving(const CubeSourceList& destinations);
    void stopCubeMoving();
    // Puts the character on `dest` (board space) at once; no step, no arrival.
    void moveToTransferDestination(Vec3 dest);

    // ---- Death, loss and pause ----
    // The character steps into the void and falls.
    void die();
    // The level is lost: once per character, the kill animation, and `delay` seconds later the fade.
    void playKillAnimation(float delay);
    void hidePlayer(float delay);
    void playWaitingIddle();
    void pauseAnimation();
    void unPauseAnimation();

protected:
    // Sound effects are on (the controller's switch); never without a controller.
    bool soundOn() const;
    std::optional<PlayerController> settings() const;
    void setTrigger(const std::string& trigger);
    // Refusals shared by both scenes: walking, a queued step, the other character on the target cell.
    bool refusesStep(Vec3 direction) const;
    // The step actually walked for a request: reversed in mirror mode.
    Vec3 walkedDirection(Vec3 direction) const;

    // ---- Where the game and the tutorial character differ ----
    // Runs in every frame, also while paused; the game character's hint-button timer.
    virtual void idleTimerStep(float /*dt*/) {}
    // A recognised swipe or an arrow key; the tutorial character leaves moves to its script.
    virtual void inputMove(Vec3 /*direction*/) {}
    virtual bool readsArrowKeys() const { return false; }
    // Sets the movement sound for a movement kind.
    virtual void startWalkingAudio(const std::string& /*key*/) {}
    // The game character's level-2 rule for joystick presses.
    virtual bool joystickRefused(Direction /*direction*/) const { return false; }
    virtual void onStepStarting() {}
    // The last thing an arrival does.
    virtual void onStepEnded() {}
    // The end of the fade-out timer after a lost level.
    virtual void onFadeOutEnded() {}
    virtual float rideWaypointReachedDistance() const = 0;

private:
    void inputStep();
    void rideStep(float dt);
    void fallStep(float dt);
    void walkStep(float dt);
    void advance(float dt);
    void killFadeStep(float dt);
    void joystickPress(Direction direction);
    // Fires a movement kind: its trigger, and its sound.
    void fireMovementKey(const std::string& key);
    void sinkToward(float height, float fraction);
    void playBreath(int times);
};

// The game scene's character.
class Player : public PlayerBase {
public:
    static constexpr float waitTimeForHintHightlight = 10;
    static constexpr int32_t waitMoveCount = 2;

    // Every sound source of the character, in the order of `SoundSlot`.
    std::vector<Handle<AudioSource>> aSources;
    // Accepted move requests in this level.
    int32_t moveCounter = 0;
    bool hintHighlightAnimationEnabled = false;
    float currentTimeForHintHightlight = 10;

    void movePlayer(Vec3 direction) override;
    void stopWakingAudio() override;
    void startHintButtonHighlight();
    void stoptHintButtonHighlight();

protected:
    void idleTimerStep(float dt) override;
    void inputMove(Vec3 direction) override { movePlayer(direction); }
    bool readsArrowKeys() const override { return true; }
    void startWalkingAudio(const std::string& key) override;
    bool joystickRefused(Direction direction) const override;
    void onStepEnded() override;
    void onFadeOutEnded() override;
    float rideWaypointReachedDistance() const override { return 0.1f; }

private:
    TutorialPrompts* tutorialController() const;
    // The first levels' prompt checks of a move request; true when they refuse it.
    bool promptsRefuse(Vec3 direction);
    // The first-fall demonstration instead of a step off the board.
    void demonstrateFirstFall(Vec3 direction, TutorialPrompts* prompts);
    // Whether the stored settings say the player has seen a fall; the answer is kept while the
    // store stands still (`SettingsStore::changes`).
    bool fallenBefore(const PlayerController& pc);
    const SettingsStore* fallenStore_ = nullptr;
    uint64_t fallenChanges_ = 0;
    bool fallenBefore_ = false;
};

// What the tutorial scene's action script hears from its characters: a step starts or ends.
class WalkingListener : public Component {
public:
    virtual void setWalking(bool value) = 0;
};

// The tutorial scene's character: moved only through the joystick operations its script presses.
class PlayerTutorial : public PlayerBase {
public:
    // Held until the tutorial scene's controller resumes the game.
    PlayerTutorial() { paused = true; }

    // The tutorial action script, found in the scene.
    Handle<WalkingListener> tutorialActionListener;

    void awake() override;
    void movePlayer(Vec3 direction) override;
    // Its only movement sound is the walk.
    void stopWakingAudio() override;

protected:
    void onStepStarting() override;
    void onStepEnded() override;
    float rideWaypointReachedDistance() const override { return 0.02f; }
};

// The translucent ghost that walks one suggested move of a hint.
class PlayerHint : public Component {
public:
    static inline const std::string ANIM_KEY_WALK = PlayerAnimKeys::ANIM_KEY_WALK;
    static inline const std::string ANIM_KEY_STOP = PlayerAnimKeys::ANIM_KEY_STOP;

    Handle<Animator> playerAnim;
    Vec3 direction{};
    bool walking = false;
    float walkSpeed = 1.5f;
    // What is left of the one cell it walks; never reset, so it stands once it has arrived.
    float difference = 1;

    void update(float dt) override;
    void setDirection(Vec3 dir) { direction = dir; }
    void startWalking();
    void stopWalking();
    void turnPlayer(Vec3 dir);
    static Vec3 roundIt(Vec3 v) { return PlayerBase::roundIt(v); }
};

// The ghost of Vessa that walks off the edge and falls, the first time a player would step off.
class PlayerFallTutorial : public Component {
public:
    static inline const std::string ANIM_KEY_WALK = PlayerAnimKeys::ANIM_KEY_WALK;
    static inline const std::string ANIM_KEY_STOP = PlayerAnimKeys::ANIM_KEY_STOP;
    static inline const std::string ANIM_KEY_FALLING = PlayerAnimKeys::ANIM_KEY_FALLING;

    // The board it falls from; `playersFalling` is emptied when it has sunk away.
    Handle<BoardRules> gameScript;
    Handle<Animator> playerAnim;
    Vec3 direction{};
    bool walking = false;
    float walkSpeed = 1.5f;
    float difference = 1;
    bool falling = false;
    float fallSpeed = 15;
    float stopFallPosition = -15;
    float fallDelay = 1;
    float fallDelayTotal = 0;

    void update(float dt) override;
    void setDirection(Vec3 dir) { direction = dir; }
    // Faces `direction` and walks one cell that way, over the edge.
    void startWalking();
    // At the edge: the falling pose, and the fall after `fallDelay`.
    void stopWalking();
};

} // namespace quarro
