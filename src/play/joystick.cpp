// The on-screen joystick's presses and its show/hide switch, passed on to every character of the board.
#include "play/joystick.h"

#include "level/level_data.h"
#include "play/player.h"
#include "rules/board_rules.h"

#include <vector>

namespace quarro {
namespace {

// The handle is tested when its turn comes, not when the copy is made, and objects without a
// `PlayerBase` are passed over. An empty list does nothing.
template <class Act> void forEachCharacter(BoardRules& controller, Act act) {
    // A press may lead to calls that touch the list; walk a copy.
    const std::vector<Handle<GameObject>> characters = controller.playerCubes;
    for (const Handle<GameObject>& character : characters)
        if (character)
            if (PlayerBase* player = character->getComponent<PlayerBase>()) act(*player);
}

} // namespace

// Goes through the four named functions, so a press given by value reaches the characters exactly
// as a button's press does. A value outside the four directions does nothing.
void joystickPress(BoardRules& controller, Direction direction) {
    switch (direction) {
    case Direction::UP: joystickUpPress(controller); break;
    case Direction::DOWN: joystickDownPress(controller); break;
    case Direction::LEFT: joystickLeftPress(controller); break;
    case Direction::RIGHT: joystickRightPress(controller); break;
    }
}

// The public `joystickUp()` and its siblings are the way in, since the character's own
// `joystickPress` is private. Its refusals therefore still apply here.
void joystickPress(PlayerBase& player, Direction direction) {
    switch (direction) {
    case Direction::UP: player.joystickUp(); break;
    case Direction::DOWN: player.joystickDown(); break;
    case Direction::LEFT: player.joystickLeft(); break;
    case Direction::RIGHT: player.joystickRight(); break;
    }
}

void joystickLeftPress(BoardRules& controller) {
    forEachCharacter(controller, [](PlayerBase& p) { p.joystickLeft(); });
}

void joystickRightPress(BoardRules& controller) {
    forEachCharacter(controller, [](PlayerBase& p) { p.joystickRight(); });
}

void joystickUpPress(BoardRules& controller) {
    forEachCharacter(controller, [](PlayerBase& p) { p.joystickUp(); });
}

void joystickDownPress(BoardRules& controller) {
    forEachCharacter(controller, [](PlayerBase& p) { p.joystickDown(); });
}

// Only sets a flag, which `PlayerBase::inputStep` reads in each frame before it looks at the
// pointer. A character that wakes later takes its value from the stored setting instead.
void joystickOpened(BoardRules& controller) {
    forEachCharacter(controller, [](PlayerBase& p) { p.joystickVisible = true; });
}

void joystickClosed(BoardRules& controller) {
    forEachCharacter(controller, [](PlayerBase& p) { p.joystickVisible = false; });
}

} // namespace quarro
