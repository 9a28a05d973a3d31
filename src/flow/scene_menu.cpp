// The menu both play scenes share: its main and settings pages, the music and sound switches, the
// background under the pages and the restart question.
#include "flow/scene_menu.h"

#include "engine/object.h"
#include "flow/shown_state.h"

namespace quarro {

void SceneMenu::awake() {
    if (settingsStore) playerController.emplace(*settingsStore);
    if (!playerController) return;
    showObject(musicOffCross, !playerController->getMusicStatus());
    showObject(soundOffCross, !playerController->getSoundStatus());
}

GameObject* SceneMenu::page(const char* name) const {
    return object().child(name);
}

void SceneMenu::showBackground(bool shown) {
    showObject(bgCloud, shown);
}

// ---- Pages ----

void SceneMenu::openCloseMenu() {
    if (isMenuOpen)
        closeMenu();
    else
        openMenu();
}

void SceneMenu::openMenu() {
    isMenuOpen = true;
    showBackground(true);
    if (GameObject* main = page("MainMenu")) main->setShown(true);
    if (gamePanelShown()) pauseScene(true);
}

void SceneMenu::closeMenu() {
    isMenuOpen = false;
    showBackground(false);
    if (GameObject* main = page("MainMenu")) main->setShown(false);
    if (gamePanelShown()) pauseScene(false);
    if (isSettingsOpen) closeSettings();
}

void SceneMenu::openCloseSettings() {
    GameObject* settings = page("Settings");
    if (settings && settings->shown())
        closeSettings();
    else
        openSettings();
}

void SceneMenu::openSettings() {
    isSettingsOpen = true;
    if (GameObject* settings = page("Settings")) settings->setShown(true);
}

void SceneMenu::closeSettings() {
    isSettingsOpen = false;
    if (GameObject* settings = page("Settings")) settings->setShown(false);
}

// ---- Switches ----

void SceneMenu::musicButtonClick() {
    const bool on = flipCross(musicOffCross);
    if (playerController) playerController->setMusicStatus(on);
    setSceneMusic(on);
}

void SceneMenu::soundButtonClick() {
    const bool on = flipCross(soundOffCross);
    if (playerController) playerController->setSoundStatus(on);
    setSceneSound(on);
}

// ---- Questions ----

void SceneMenu::restartButtonClick() {
    if (!gamePanelShown()) return;
    showObject(restartGameContainer, !objectShown(restartGameContainer));
}

void SceneMenu::restartClickYes() {
    hideRecordPanel();
    showObject(restartPanel, false);
    closeMenu();
    restartScene();
}

void SceneMenu::restartClickNo() {
    showObject(restartPanel, false);
}

} // namespace quarro
