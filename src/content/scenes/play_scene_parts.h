// Parts both play scenes (the game and the tutorial) build the same way: the camera framing the board,
// the controller's eight sound sources, the joystick, menu and hint buttons, and the restart question's wiring.
#pragma once

#include "content/scenes/board_framing.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace quarro {

class BoardController;
class Button;
class Camera;
class RestartLevelController;
class Scene;
class SceneMenu;
class Text;
namespace ui {
struct QuestionTexts;
}

// The play scene's main camera under the game's sky.
Camera& addPlayCamera(GameObject& cam);
// The camera framing `board`'s loaded level on `platform`, with room round it for the controls.
void addBoardFraming(GameObject& cam, Camera& camera, GameObject& platform, BoardController& board);

// Board loss, fall, level won, button click, the level-selection music and the three in-game tracks, in
// the order the scene controllers take them.
void addSceneSources(GameObject& camera);

// The on-screen joystick at the bottom right of `panel`: "Joystick" with the buttons "Up", "Down", "Left"
// and "Right", which the scene wires.
GameObject& buildJoystickPad(Scene& scene, GameObject& panel);

// The menu button at the top right of `panel`, "MenuButton", which the scene wires.
Button& buildMenuButton(Scene& scene, GameObject& panel);

// The hint button left of the menu button, "HintButton": a coin "Coin" and the coin count "HintCount".
struct HintButtonParts {
    Button& button;
    Text& count;
};
HintButtonParts buildHintButton(Scene& scene, GameObject& panel);

// The restart question's controller on `question`, showing its card's `texts`. The menu's restart button
// and its answers show and hide the same question.
RestartLevelController& addRestartController(GameObject& question, const ui::QuestionTexts& texts, SceneMenu& menu);

} // namespace quarro
