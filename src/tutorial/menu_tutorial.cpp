// The tutorial scene's menu: its main and settings pages, the three switches and the restart question.
#include "tutorial/menu_tutorial.h"

#include "engine/scene.h"
#include "flow/shown_state.h"
#include "tutorial/game_script_tutorial.h"

namespace quarro {

// Opens and closes the tutorial's menu pages and passes its switches and the restart answer on to
// GameScriptTutorial. Opening the menu pauses the board and closing it lets the board run again,
// both only while the game panel is shown. Music and sound changes go to the stored settings and
// to the running scene, and either of the two may be absent.
void MenuTutorial::awake() {
    if (settingsStore) playerController.emplace(*settingsStore);
    if (!playerController) return;
    // The cross marks "off", so it is shown when the stored status is false.
    showObject(musicOffCross, !playerController->getMusicStatus());
    showObject(soundOffCross, !playerController->getSoundStatus());
}

void MenuTutorial::start() {
    gameScriptTutorial = scene().findComponent<GameScriptTutorial>();
}

GameObject* MenuTutorial::page(const char* name) const {
    return object().child(name);
}

void MenuTutorial::openCloseMenu() {
    if (isMenuOpen)
        closeMenu();
    else
        openMenu();
}

void MenuTutorial::openMenu() {
    isMenuOpen = true;
    showObject(bgCloud, true);
    if (GameObject* main = page("MainMenu")) main->setShown(true);
    if (gamePanelShown() && gameScriptTutorial) gameScriptTutorial->pauseGame();
}

void MenuTutorial::closeMenu() {
    isMenuOpen = false;
    showObject(bgCloud, false);
    if (GameObject* main = page("MainMenu")) main->setShown(false);
    if (gamePanelShown() && gameScriptTutorial) gameScriptTutorial->unPauseGame();
    // The settings page goes with the menu; otherwise it would stay on screen after the main page
    // is hidden.
    if (isSettingsOpen) closeSettings();
}

void MenuTutorial::openCloseSettings() {
    GameObject* settings = page("Settings");
    // Goes by what is on screen, not by isSettingsOpen. A missing page counts as closed.
    const bool wasOpen = settings && settings->shown();
    if (wasOpen)
        closeSettings();
    else
        openSettings();
}

void MenuTutorial::openSettings() {
    isSettingsOpen = true;
    if (GameObject* settings = page("Settings")) settings->setShown(true);
}

void MenuTutorial::closeSettings() {
    isSettingsOpen = false;
    if (GameObject* settings = page("Settings")) settings->setShown(false);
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

void MenuTutorial::musicButtonClick() {
    const bool on = flipCross(musicOffCross);
    if (playerController) playerController->setMusicStatus(on);
    if (gameScriptTutorial) gameScriptTutorial->setMusicStatus(on);
}

void MenuTutorial::soundButtonClick() {
    const bool on = flipCross(soundOffCross);
    if (playerController) playerController->setSoundStatus(on);
    if (gameScriptTutorial) gameScriptTutorial->setSoundStatus(on);
}

void MenuTutorial::restartButtonClick() {
    if (!gamePanelShown()) return;
    // Toggles the restart question: a second click takes it away again.
    showObject(restartGameContainer, !(restartGameContainer && restartGameContainer->shown()));
}

void MenuTutorial::restartClickYes() {
    if (gameScriptTutorial) gameScriptTutorial->disableRecordPanel();
    showObject(restartPanel, false);
    // Closing the menu resumes the board only if the game panel is shown; restartGame() afterwards
    // shows that panel itself and resumes the board in either case.
    closeMenu();
    if (gameScriptTutorial) gameScriptTutorial->restartGame();
}

void MenuTutorial::restartClickNo() {
    showObject(restartPanel, false);
}

} // namespace quarro
