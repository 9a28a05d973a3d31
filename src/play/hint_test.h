// A check of a level's hint file: plays one solution path through the joystick, one move every 2 s.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarro {

class BoardRules;

// Takes the board's hint paths when its object becomes active; `startHint` then plays path
// `selectedHint` by pressing every character's joystick operation, mirrored characters getting the
// opposite one so that they walk the path's direction. A beat that finds the board not taking a
// move (a character walks or has a step queued, or a pause holds the board) passes and the move
// waits for the next: no move is ever dropped. While the path plays, the board shows no tutorial
// prompts (`BoardRules::hintReplayPlaying`), so no walk-through holds it.
class HintTest : public Component {
  public:
    // Seconds of game time between two moves of the replay: a fixed beat, at rest or not.
    static constexpr float kMoveInterval = 2.0f;

    Handle<BoardRules> gameScript;

    // Moves still to play, as `Direction` value names ("UP" ...).
    std::vector<std::string> dirList;
    std::vector<std::string> hintlist;
    std::string selectedHintString;
    int32_t totalhint = 0;
    // Index into `hintlist`, set by whoever hosts the test.
    int32_t selectedHint = 0;
    bool invoked = false;

    void onEnable() override;
    void onDisable() override;

    // False (with a log line) when `selectedHint` names no path.
    bool startHint();
    void test();
    static std::vector<std::string> toDirectionList(std::string str);
    // Whether a move given now would wait or be refused: a character walks, has a step queued or is
    // paused.
    bool playersIsBusy() const;

  private:
    void setReplaying(bool replaying);
};

} // namespace quarro
