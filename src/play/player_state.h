// What a character is doing, as one value: its identity and cell, its walk, ride, fall and fade.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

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
    bool operator==(const PlayerInfo&) const = default;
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

// Everything about a character that play changes and a board state keeps, as one value: the
// character's code reads and writes these fields as its own (`PlayerBase` is one), a board state
// copies the whole struct, and putting a state back is one assignment. A field the rules change
// belongs here, and is then taken back by an undo and carried by the solver's and the dead-end
// watch's board copies without being written anywhere else. The character's place and turn are its
// object's; its ride waypoints are shared records and stay on `PlayerBase`.
struct PlayerState {
    PlayerInfo pInfo;
    bool falling = false;
    float fallDelayTotal = 0;
    bool locked = false;
    bool finished = false;
    bool mirror = false;
    bool walking = false;
    // What is left of the cell being walked.
    float difference = 1;
    // A jump's hold before the character moves.
    float waitForWalkingMovement = 0;
    // The movement kind of the step (walk, slide, jump), and every kind set so far.
    std::string ANIM_CURRENT_MOVEMENT_KEY = PlayerAnimKeys::ANIM_KEY_WALK;
    std::vector<std::string> animationList;
    std::vector<Vec3> moveQueue;
    // Steps asked for during a ride, walked when it ends.
    std::vector<Vec3> temporaryMoveQueue;
    bool recordPlayerMove = false;
    std::vector<Vec3> recordRouteList;
    bool playerMovingOnCube = false;
    bool cubeMoving = false;
    // Where the ride last went from.
    Vec3 lastPosition{};
    bool playerFadeOut = false;
    float playerFadeOutDuration = 0;
    bool hidePlayerAnim = false;
    float hideplayerAnimationDelay = 0;
    bool dieAnimationPlaying = false;
    bool fallingFromKillTriggered = false;
    bool iddlePlay = true;
    bool operator==(const PlayerState&) const = default;
};

} // namespace quarro
