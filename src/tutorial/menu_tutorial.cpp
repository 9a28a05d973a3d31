// The tutorial scene's menu: the shared menu, whose joystick switch only shows the joystick here.
#include "tutorial/menu_tutorial.h"

#include "engine/scene.h"
#include "flow/shown_state.h"
#include "tutorial/game_script_tutorial.h"

namespace quarro {

void MenuTutorial::start() {
    gameScriptTutorial = scene().findComponent<GameScriptTutorial>();
}

void MenuTutorial::joystickButtonClick() {
    // The flipped cross gives the new state, which both the button container and the controller
    // then follow.
    const bool on = flipCross(joystickOffCross);
    showObject(joystickButtonContainer, on);
    if (!gameScriptTutorial) return;
    if (on)
        gameScriptTutorial->joystickOpened();
    else
        gameScriptTutorial->joystickClosed();
}

void MenuTutorial::pauseScene(bool paused) {
    if (!gameScriptTutorial) return;
    if (paused)
        gameScriptTutorial->pauseGame();
    else
        gameScriptTutorial->unPauseGame();
}

void MenuTutorial::setSceneMusic(bool on) {
    if (gameScriptTutorial) gameScriptTutorial->setMusicStatus(on);
}

void MenuTutorial::setSceneSound(bool on) {
    if (gameScriptTutorial) gameScriptTutorial->setSoundStatus(on);
}

void MenuTutorial::hideRecordPanel() {
    if (gameScriptTutorial) gameScriptTutorial->disableRecordPanel();
}

void MenuTutorial::restartScene() {
    if (gameScriptTutorial) gameScriptTutorial->restartGame();
}

} // namespace quarro
