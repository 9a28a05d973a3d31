// The tutorial scene's menu: its main and settings pages, the three switches and the restart question.
#include "tutorial/menu_tutorial.h"

#include "engine/scene.h"
#include "tutorial/game_script_tutorial.h"

namespace quarro {

namespace {

void show(const Handle<GameObject>& o, bool on) {
    if (o) o->setShown(on);
}

// Flips an off mark; the switch is on exactly while its mark is hidden.
bool flipCross(const Handle<GameObject>& cross) {
    if (!cross) return true;
    cross->setShown(!cross->shown());
    return !cross->shown();
}

} // namespace

void MenuTutorial::awake() {
    if (settingsStore) playerController.emplace(*settingsStore);
    if (!playerController) return;
    show(musicOffCross, !playerController->getMusicStatus());
    show(soundOffCross, !playerController->getSoundStatus());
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
    show(bgCloud, true);
    if (GameObject* main = page("MainMenu")) main->setShown(true);
    if (gamePanelShown() && gameScriptTutorial) gameScriptTutorial->pauseGame();
}

void MenuTutorial::closeMenu() {
    isMenuOpen = false;
    show(bgCloud, false);
    if (GameObject* main = page("MainMenu")) main->setShown(false);
    if (gamePanelShown() && gameScriptTutorial) gameScriptTutorial->unPauseGame();
    if (isSettingsOpen) closeSettings();
}

void MenuTutorial::openCloseSettings() {
    GameObject* settings = page("Settings");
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
    const bool on = flipCross(joystickOffCross);
    show(joystickButtonContainer, on);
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
    show(restartGameContainer, !(restartGameContainer && restartGameContainer->shown()));
}

void MenuTutorial::restartClickYes() {
    if (gameScriptTutorial) gameScriptTutorial->disableRecordPanel();
    show(restartPanel, false);
    closeMenu();
    if (gameScriptTutorial) gameScriptTutorial->restartGame();
}

void MenuTutorial::restartClickNo() {
    show(restartPanel, false);
}

} // namespace quarro
