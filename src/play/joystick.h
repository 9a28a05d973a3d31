// The on-screen joystick's presses and its show/hide switch, passed on to every character of the board.
#pragma once

#include <cstdint>

namespace quarro {

class BoardRules;
class PlayerBase;
enum class Direction : int32_t;

// Each press goes to every character of `playerCubes`, in list order; each character decides for
// itself whether it moves. The game scene's and the tutorial scene's controllers bind their buttons
// to these, and a headless run presses them directly.
void joystickLeftPress(BoardRules& controller);
void joystickRightPress(BoardRules& controller);
void joystickUpPress(BoardRules& controller);
void joystickDownPress(BoardRules& controller);
// The button of `direction`, to every character; and the same press given to one character only.
void joystickPress(BoardRules& controller, Direction direction);
void joystickPress(PlayerBase& player, Direction direction);

// The menu's joystick switch, after it has stored the new setting: the characters ignore swipes
// while the joystick is shown.
void joystickOpened(BoardRules& controller);
void joystickClosed(BoardRules& controller);

} // namespace quarro
