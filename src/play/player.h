// The characters' state: identity and cell, the walking character and its ghosts, with their trigger names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"

namespace quarro {

// One per character. `x` is a row and `y` a column, like every index pair of the board.
struct PlayerInfo {
    int32_t playerId = 0;
    std::string type;
    std::string code;
    int32_t x = 0;
    int32_t y = 0;
    int32_t beforeX = 0;
    int32_t beforeY = 0;
};

// One accepted move, as reported to the hint tracking.
struct PlayerMove {
    PlayerMove(int32_t id, Vec3 direction) : playerId(id), dir(direction) {}
    int32_t playerId;
    Vec3 dir;
};

// The animation trigger names every character template answers to.
struct PlayerAnimKeys {
    static inline const std::string ANIM_KEY_WALK = "walk";
    static inline const std::string ANIM_KEY_JUMP = "itilme";
    static inline const std::string ANIM_KEY_SLIDE = "kayma";
    static inline const std::string ANIM_KEY_SLIDE_STOP = "stopKayma";
    static inline const std::string ANIM_KEY_STOP = "stopWalking";
    static inline const std::string ANIM_KEY_FALLING = "falling";
    static inline const std::string ANIM_KEY_IDLE = "idle";
    static inline const std::string ANIM_KEY_DIE = "die";
    static inline const std::string ANIM_KEY_SILLY = "transit";

    static const std::array<std::string, 9>& all() {
        static const std::array<std::string, 9> keys{ANIM_KEY_WALK,    ANIM_KEY_JUMP,    ANIM_KEY_SLIDE,
                                                     ANIM_KEY_SLIDE_STOP, ANIM_KEY_STOP, ANIM_KEY_FALLING,
                                                     ANIM_KEY_IDLE,    ANIM_KEY_DIE,     ANIM_KEY_SILLY};
        return keys;
    }
};

// Fields shared by the game scene's and the tutorial scene's character.
class PlayerBase : public Component, public PlayerAnimKeys {
public:
    // Order of the sound sources a character template provides.
    enum SoundSlot : int { DIE_SOUND = 0, WALK_SOUND = 1, BREATH_SOUND = 2, SLIDE_SOUND = 3, JUMP_SOUND = 4 };

    // Body meshes, faded when the level is lost; each has a material of its own.
    std::vector<Handle<MeshRenderer>> playerRenderers;
    // Zode's bear, faded with the body; none for Vessa.
    Handle<MeshRenderer> bearRenderer;
    PlayerInfo pInfo;
    bool falling = false;
    float fallSpeed = 0.1f;
    float stopFallPosition = -50;
    float restartFallPosition = -10;
    bool locked = false;
    bool finished = false;
    bool introAnimationWaiting = true;
    bool paused = false;
    bool mirror = false;
    Vec3 startPosition{};
    Vec3 endPosition{};
    float touchTolerance = 10;
    bool walking = false;
    float walkSpeed = 1.5f;
    float difference = 1;
    float fallDelay = 1;
    float fallDelayTotal = 0;
    Handle<Animator> playerAnim;
    float lastAnimationSpeed = 0;
    std::string ANIM_CURRENT_MOVEMENT_KEY = ANIM_KEY_WALK;
    std::vector<std::string> animationList;
    Vec3 dir{};
    bool playerFadeOut = false;
    float playerFadeOutDuration = 0;
    bool hidePlayerAnim = false;
    float hideplayerAnimationDelay = 0;
    bool dieAnimationPlaying = false;
    bool fallingFromKillTriggered = false;
    std::vector<Vec3> moveQueue;
    std::vector<Vec3> temporaryMoveQueue;
    bool recordPlayerMove = false;
    std::vector<Vec3> recordRouteList;
    bool joystickVisible = false;
    Handle<AudioSource> dieAudio;
    Handle<AudioSource> walkAudio;
    Handle<AudioSource> breathAudio;
    bool iddlePlay = true;
    float waitingTotal = 0;
    float waitMaxTime = 5;
    bool playerMovingOnCube = false;
    float cubeMoveSpeed = 2;
    bool cubeMoving = false;
    Vec3 lastPosition{};
    float waitForWalkingMovement = 0;
};

class Player : public PlayerBase {
public:
    static constexpr float waitTimeForHintHightlight = 10;
    static constexpr int32_t waitMoveCount = 2;

    // Every sound source of the character, in the order of `SoundSlot`.
    std::vector<Handle<AudioSource>> aSources;
    int32_t moveCounter = 0;
    bool hintHighlightAnimationEnabled = false;
    float currentTimeForHintHightlight = 10;
};

class PlayerTutorial : public PlayerBase {
public:
    // Held until the tutorial scene's controller resumes the game.
    PlayerTutorial() { paused = true; }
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
    float difference = 1;
};

// The ghost of Vessa that walks off the edge and falls, the first time a player would step off.
class PlayerFallTutorial : public Component {
public:
    static inline const std::string ANIM_KEY_WALK = PlayerAnimKeys::ANIM_KEY_WALK;
    static inline const std::string ANIM_KEY_STOP = PlayerAnimKeys::ANIM_KEY_STOP;
    static inline const std::string ANIM_KEY_FALLING = PlayerAnimKeys::ANIM_KEY_FALLING;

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
};

} // namespace quarro
