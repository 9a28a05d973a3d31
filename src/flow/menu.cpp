// The in-game menu of the game scene: the shared menu with its shop page, the stored joystick, calm,
// undo, dead-end and language switches, and the quit question.
#include "flow/menu.h"

#include "engine/scene.h"
#include "engine/ui.h"
#include "flow/dead_end_notice.h"
#include "flow/game_script.h"
#include "flow/language_choice.h"
#include "flow/shown_state.h"
#include "level/language_name.h"
#include "level/level_controller.h"
#include "play/joystick.h"
#include "presentation/reduced_motion.h"
#include "services/gs_connection_test_controller.h"
#include "services/user_service.h"

#include <algorithm>

namespace quarro {

void Menu::awake() {
    SceneMenu::awake();
    if (!playerController) return;
    const bool joystickOn = playerController->getJoystickVisible();
    showObject(joystickOffCross, !joystickOn);
    showObject(joystickButtonContainer, joystickOn);
    showObject(reducedMotionOffCross, !playerController->getReducedMotion());
    showObject(undoOffCross, !playerController->getUndoEnabled());
    showObject(deadEndOffCross, !playerController->getDeadEndNoticeSwitch());
}

void Menu::start() {
    gameScript = scene().findComponent<GameScript>();
    // The button shows the stored choice when the game has that language, else the language spoken now.
    languageChoice_ = gameScript ? gameScript->languageName : "English";
    if (playerController) {
        const Lookup<std::string> stored = playerController->getLanguage();
        const std::vector<std::string> shipped = shippedLanguages(engine().resources());
        if (stored.status == LookupStatus::Found &&
            std::find(shipped.begin(), shipped.end(), stored.value) != shipped.end())
            languageChoice_ = stored.value;
    }
    showLanguageChoice();
    // The backend service outlives scenes, so the scene cannot hand it over while it is being built.
    if (!userService) userService = UserService::instance;
    // A panel wired by the scene is kept; the service's own is taken only when none was set.
    if (!gsConnectionTestPanel && userService && userService->gSConnectionTest)
        gsConnectionTestPanel = &userService->gSConnectionTest->object();
    // Emptied first, so running start again does not list an animator twice.
    levelButtonAnimatorList.clear();
    if (!levelButton) return;
    for (GameObject* slot : levelButton->children()) {
        GameObject* drawn = slot->child("P_ButtonLevel");
        if (!drawn) drawn = slot->child("P_ButtonLevel_W");
        // A slot with neither child, or whose child has no animator, adds nothing, so the list can
        // be shorter than the row of slots.
        if (Animator* animator = drawn ? drawn->getComponent<Animator>() : nullptr)
            levelButtonAnimatorList.emplace_back(animator);
    }
}

void Menu::onEnable() {
    putCloudBack();
}

// A cloud with a RectTransform is placed by its anchored position, another by its local position.
// It is reset both on enabling and on closing, so the next opening finds it at the origin.
void Menu::putCloudBack() {
    if (!bgCloud) return;
    if (auto* rect = bgCloud->getComponent<RectTransform>())
        rect->anchoredPosition = {0, 0};
    else
        bgCloud->localPosition = {0, 0, 0};
}

void Menu::showBackground(bool shown) {
    if (!shown) {
        showObject(bgCloud, false);
        putCloudBack();
        return;
    }
    if (!bgCloud) return;
    bgCloud->setShown(true);
    if (auto* animator = bgCloud->getComponent<Animator>()) animator->setTrigger("moveCloud");
}

void Menu::pauseScene(bool paused) {
    if (!gameScript) return;
    if (paused)
        gameScript->pauseGame();
    else
        gameScript->unPauseGame();
}

void Menu::setSceneMusic(bool on) {
    if (gameScript) gameScript->setMusicStatus(on);
}

void Menu::setSceneSound(bool on) {
    if (gameScript) gameScript->setSoundStatus(on);
}

// ---- Pages ----

void Menu::closeMenu() {
    SceneMenu::closeMenu();
    if (isMarketOpen) closeMarket();
}

void Menu::openCloseSettings() {
    if (objectShown(iapStore)) return;
    SceneMenu::openCloseSettings();
}

void Menu::openSettings() {
    SceneMenu::openSettings();
    drawBackward();
}

void Menu::closeSettings() {
    SceneMenu::closeSettings();
    drawLevelButton();
}

bool Menu::backendAvailable() const {
    return userService && userService->gsAvailable;
}

// Closing is tried before the backend is asked about, so an open shop can be closed even after the
// connection is lost.
void Menu::openCloseMarket() {
    // The shop may also have been opened by the hint button, with the menu closed.
    if (isMarketOpen || objectShown(iapStore)) {
        closeMarket();
        return;
    }
    if (!backendAvailable()) {
        showObject(gsConnectionTestPanel, true);
        return;
    }
    openMarket();
}

void Menu::openMarket() {
    // Set before closeSettings runs below: that calls drawLevelButton, which sees the open shop
    // and leaves the level buttons back. In the other order they would come forward under the
    // shop.
    isMarketOpen = true;
    showObject(iapStore, true);
    drawBackward();
    if (isSettingsOpen) closeSettings();
}

void Menu::closeMarket() {
    isMarketOpen = false;
    showObject(iapStore, false);
    drawLevelButton();
}

void Menu::setLevelButtonTrigger(const char* trigger) {
    for (const Handle<Animator>& animator : levelButtonAnimatorList)
        if (animator) animator->setTrigger(trigger);
}

void Menu::drawBackward() {
    // The flag lets the trigger go out once per change: opening a second page while the buttons
    // are already back sends nothing. With the level selection hidden the flag keeps its value,
    // since no animation was started.
    if (!levelSelectionShown() || !isLevelButtonsOpened) return;
    isLevelButtonsOpened = false;
    setLevelButtonTrigger("drawBackward");
}

void Menu::drawLevelButton() {
    // With both pages open, closing settings stops here because the shop is still open; closing
    // the shop then brings the buttons forward.
    if (!levelSelectionShown() || isLevelButtonsOpened || isSettingsOpen || isMarketOpen) return;
    isLevelButtonsOpened = true;
    setLevelButtonTrigger("drawLevelButton");
}

// ---- Switches ----

void Menu::joystickButtonClick() {
    // Level 1 teaches swiping; its joystick can be switched off there but not on.
    if (gameScript && gameScript->selectedLevel == 1 && playerController &&
        !playerController->getJoystickVisible())
        return;
    // The new value comes from the cross, not from the store, so the switch still works in a run
    // without settings.
    const bool on = flipCross(joystickOffCross);
    showObject(joystickButtonContainer, on);
    if (playerController) playerController->setJoystickVisible(on);
    if (!gameScript) return;
    if (on)
        joystickOpened(*gameScript);
    else
        joystickClosed(*gameScript);
}

void Menu::reducedMotionButtonClick() {
    const bool on = flipCross(reducedMotionOffCross);
    if (playerController) playerController->setReducedMotion(on);
    applyReducedMotion(scene(), on);
}

// Only the stored value changes here; no running object is told.
void Menu::undoButtonClick() {
    const bool on = flipCross(undoOffCross);
    if (playerController) playerController->setUndoEnabled(on);
}

void Menu::deadEndButtonClick() {
    const bool on = flipCross(deadEndOffCross);
    // Stored before the notice is told, so a notice that reads the setting finds the new value.
    if (playerController) playerController->setDeadEndNotice(on);
    if (DeadEndNotice* notice = scene().findComponent<DeadEndNotice>()) notice->settingChanged();
}

void Menu::languageButtonClick() {
    const std::vector<std::string> shipped = shippedLanguages(engine().resources());
    // Without this, front() below would be called on an empty list.
    if (shipped.empty()) return;
    auto at = std::find(shipped.begin(), shipped.end(), languageChoice_);
    // With three languages, the first leads to the second and the third wraps to the first. A
    // choice that is not in the list also leads to the first.
    languageChoice_ = at == shipped.end() || at + 1 == shipped.end() ? shipped.front() : *(at + 1);
    if (playerController) playerController->setLanguage(languageChoice_);
    showLanguageChoice();
}

void Menu::showLanguageChoice() {
    if (languageChoiceText) languageChoiceText->text = std::string(ownLanguageName(languageChoice_));
    if (!languageNoteText || !gameScript) return;
    // When the player has cycled back to the language the scene already speaks, no restart is
    // needed and the line shows just the word for language.
    if (languageChoice_ == gameScript->languageName) {
        languageNoteText->text = gameScript->selectedLanguage.settingsPanel.language;
        return;
    }
    // Told in the chosen language, which the player has just picked because they read it.
    std::optional<LanguageDO> chosen = LevelController(engine().resources(), engine().log()).LoadLanguageData(languageChoice_);
    // When the chosen language cannot be loaded or has no such note, the note is given in the
    // scene's language.
    languageNoteText->text = chosen && !chosen->settingsPanel.languageNote.empty()
                                 ? chosen->settingsPanel.languageNote
                                 : gameScript->selectedLanguage.settingsPanel.languageNote;
}

// ---- Questions ----

void Menu::hideRecordPanel() {
    if (gameScript) gameScript->disableRecordPanel();
}

void Menu::restartScene() {
    if (!gameScript) return;
    gameScript->restartGame();
    if (GameTutorialPrompts* prompts = gameScript->tutorialPrompts()) prompts->resetOnEnable();
}

void Menu::quitGameButtonClick() {
    // A question already on screen is left alone, so this button, unlike the restart one, does not
    // close it.
    if (!gameScript || !gamePanelShown() || objectShown(gameScript->quitGamePanel)) return;
    showObject(gameScript->quitGamePanel, true);
}

void Menu::quitGameClickYes() {
    // The fade closes the question and the menu once the screen is covered.
    if (gameScript) gameScript->goGameToLevel(0);
}

void Menu::quitGameClickNo() {
    if (gameScript) showObject(gameScript->quitGamePanel, false);
}

} // namespace quarro
