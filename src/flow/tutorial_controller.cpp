// The in-game tutorial prompts of the first levels and the press handlers of their hands.
#include "flow/tutorial_controller.h"

#include "engine/engine.h"
#include "engine/scene.h"
#include "flow/game_script.h"
#include "flow/menu.h"
#include "level/hint_narrowing.h"
#include "rules/cube.h"
#include "services/gs_connection_test_controller.h"
#include "services/user_service.h"

#include <set>

namespace quarro {

namespace {

void show(const Handle<GameObject>& o, bool on) {
    if (o) o->setShown(on);
}

bool shown(const Handle<GameObject>& o) {
    return o && o->shown();
}

void setPromptText(const Handle<GameObject>& prompt, const std::string& value) {
    if (!prompt) return;
    if (Text* text = prompt->getComponentInChildren<Text>()) text->text = value;
}

GameScript* mainCameraScript(Scene& scene) {
    GameObject* camera = scene.find("Main Camera");
    return camera ? camera->getComponent<GameScript>() : scene.findComponent<GameScript>();
}

std::optional<Direction> directionOfLetter(char letter) {
    switch (letter) {
    case 'L': return Direction::LEFT;
    case 'R': return Direction::RIGHT;
    case 'U': return Direction::UP;
    case 'D': return Direction::DOWN;
    default: return std::nullopt;
    }
}

} // namespace

// ---- Hint button visibility ----

void TutorialHintButtonVisibility::fillMissing() {
    if (!hintButton && hintButtonObject) hintButton = hintButtonObject->getComponent<Button>();
    if (!gameScript) gameScript = mainCameraScript(scene());
}

void TutorialHintButtonVisibility::start() {
    fillMissing();
    openHintButton();
}

void TutorialHintButtonVisibility::onEnable() {
    fillMissing();
    openHintButton();
}

void TutorialHintButtonVisibility::openHintButton() {
    show(hintButtonObject, gameScript && gameScript->getSelectedLevel() > 2);
}

void TutorialHintButtonVisibility::closeHintButton() {
    show(hintButtonObject, false);
}

void TutorialHintButtonVisibility::openHintIcon() {
    fillMissing();
    if (hintButton) hintButton->interactable = true;
    show(hintIcon, true);
}

void TutorialHintButtonVisibility::closeHintIcon() {
    fillMissing();
    if (hintButton) hintButton->interactable = false;
    show(hintIcon, false);
}

void TutorialHintButtonVisibility::openHintText() {
    show(hintText, true);
}

void TutorialHintButtonVisibility::closeHintText() {
    show(hintText, false);
}

// ---- The controller ----

void TutorialController::awake() {
    if (!gameScript) gameScript = mainCameraScript(scene());
    if (gameScript && gameScript->settingsStore) pc.emplace(*gameScript->settingsStore);
}

void TutorialController::onEnable() {
    resetOnEnable();
}

void TutorialController::onDisable() {
    show(menuButtonHand, false);
    show(settingsButtonHand, false);
    show(joystickButtonHand, false);
    show(secondTutorialLevel, false);
}

int32_t TutorialController::selectedLevel() const {
    return gameScript ? gameScript->getSelectedLevel() : 0;
}

bool TutorialController::joystickStoredOn() const {
    return pc && pc->getJoystickVisible();
}

void TutorialController::switchJoystickOff() {
    if (joystickStoredOn() && menu) menu->joystickButtonClick();
}

void TutorialController::setCatchesTouches(const Handle<GameObject>& overlay, bool catches) {
    if (!overlay) return;
    if (auto* image = overlay->getComponent<Image>()) image->raycastTarget = catches;
    // A button takes the pointer while it is enabled, pressable or not.
    if (auto* button = overlay->getComponent<Button>()) button->setEnabled(catches);
}

// ---- Texts ----

void TutorialController::setCrossOverAllCubeText(const std::string& text) { setPromptText(crossOverAllCubeText, text); }
void TutorialController::setFirstFallText(const std::string& text) { setPromptText(firstFallText, text); }
void TutorialController::setPlayerFreeText(const std::string& text) { setPromptText(playerFreeText, text); }
void TutorialController::setMenuButtonHandText(const std::string& text) { setPromptText(menuButtonHandText, text); }
void TutorialController::setSettingsButtonHandText(const std::string& text) {
    setPromptText(settingsButtonHandText, text);
}
void TutorialController::setJoystickButtonHandText(const std::string& text) {
    setPromptText(joystickButtonHandText, text);
}
void TutorialController::setcloseMenuText(const std::string& text) { setPromptText(closeMenuText, text); }
void TutorialController::setTapJoystickText(const std::string& text) { setPromptText(tapJoystickText, text); }
void TutorialController::setUseHintButtonText(const std::string& text) { setPromptText(useHintButtonText, text); }
void TutorialController::setBonusHintText(const std::string& text) { setPromptText(bonusHintText, text); }
void TutorialController::setUseHintMovementText(const std::string& text) {
    setPromptText(useHintMovementText, text);
}

void TutorialController::setTexts(const TutorialPanelLang& texts) {
    setCrossOverAllCubeText(texts.crossOverAllCubeText);
    setFirstFallText(texts.firstFallMessage);
    setPlayerFreeText(texts.playerFreeText);
    setMenuButtonHandText(texts.menuButtonHandText);
    setSettingsButtonHandText(texts.settingsButtonHandText);
    setJoystickButtonHandText(texts.joystickButtonHandText);
    setcloseMenuText(texts.closeMenuText);
    setTapJoystickText(texts.tapJoyStickText);
    setUseHintButtonText(texts.useHintButtonText);
    setBonusHintText(texts.bonusHintText);
    setUseHintMovementText(texts.useHintMovementText);
}

// ---- Reset for the current level ----

void TutorialController::hideLevelOnePrompts() {
    for (const auto* prompt : {&playerFreeText, &crossOverAllCubeText, &handLeft, &handRight, &handUp, &handDown,
                               &firstFallText})
        show(*prompt, false);
}

void TutorialController::hideLevelTwoPrompts() {
    for (const auto* prompt : {&menuButtonHandText, &settingsButtonHandText, &joystickButtonHandText, &closeMenuText,
                               &tapJoystickText})
        show(*prompt, false);
    disableAllJoystickPointers();
}

void TutorialController::hideLevelThreePrompts() {
    for (const auto* prompt : {&hintButtonHand, &hintYesButtonHand, &useHintButtonText, &useHintMovementText,
                               &bonusHintText})
        show(*prompt, false);
}

void TutorialController::resetOnEnable() {
    if (!gameScript) gameScript = mainCameraScript(scene());
    const int32_t level = selectedLevel();
    if (level == 1) {
        switchJoystickOff();
        show(firstTutorialLevel, true);
        hideLevelOnePrompts();
    } else {
        show(firstTutorialLevel, false);
    }

    show(secondTutorialLevel, false);
    if (level == 2) {
        joystickTutorialFinished = false;
        hideLevelTwoPrompts();
        switchJoystickOff();
    }

    if (level != 3) {
        show(thirdTutorialLevel, false);
        hideLevelThreePrompts();
        return;
    }
    if (pc && pc->playerUsedHintBefore()) {
        show(thirdTutorialLevel, false);
        hideLevelThreePrompts();
        if (hintButtonVisiblity) {
            hintButtonVisiblity->openHintIcon();
            hintButtonVisiblity->openHintText();
        }
        return;
    }
    hideLevelThreePrompts();
    useHintTutorialFinished = useHintTutorialStarted = useHintTutorialHintBought = useHintTutorialGoAfterVessa =
        false;
    if (hintButtonVisiblity) {
        hintButtonVisiblity->closeHintIcon();
        hintButtonVisiblity->closeHintText();
    }
}

void TutorialController::checkHintButtonVisibility() {
    if (hintButtonVisiblity) hintButtonVisiblity->openHintButton();
}

// ---- Level 1 ----

void TutorialController::startFirstTutorial() {
    if (!gameScript) return;
    const std::vector<std::string>& hints = gameScript->loadedHint;
    if (!hints.empty() && !hints.front().empty()) {
        openFirstTutorialHand(hints.front().substr(0, 1));
        if (!shown(crossOverAllCubeText)) show(crossOverAllCubeText, true);
    }
    for (CubeBase* finish : gameScript->getFinishCubes())
        finish->showArrow();
}

void TutorialController::openFirstTutorialHand(const std::string& letter) {
    if (selectedLevel() != 1 || letter.empty()) return;
    closeAllFirstTutorialHands();
    if (letter == "L") show(handLeft, true);
    if (letter == "R") show(handRight, true);
    if (letter == "U") show(handUp, true);
    if (letter == "D") show(handDown, true);
}

void TutorialController::openFirstTutorialHandNext() {
    if (!gameScript || gameScript->loadedHint.empty()) return;
    const std::string& path = gameScript->loadedHint.front();
    if (path.size() > 1) openFirstTutorialHand(path.substr(1, 1));
    if (!shown(crossOverAllCubeText)) show(crossOverAllCubeText, true);
}

void TutorialController::closeAllFirstTutorialHands() {
    for (const auto* hand : {&handLeft, &handRight, &handUp, &handDown})
        show(*hand, false);
}

void TutorialController::openPlayerFreeText() { show(playerFreeText, true); }
void TutorialController::closePlayerFreeText() { show(playerFreeText, false); }
void TutorialController::closeCrossOverAllCubeText() { show(crossOverAllCubeText, false); }

void TutorialController::openFirstFallText() {
    show(firstFallText, true);
    if (shown(playerFreeText)) show(playerFreeText, false);
    if (shown(crossOverAllCubeText)) show(crossOverAllCubeText, false);
}

void TutorialController::closeFirstFallText() { show(firstFallText, false); }

// ---- Level 2 ----

void TutorialController::enableOpenJoystickTutorial() {
    show(secondTutorialLevel, true);
    setCatchesTouches(secondTutorialLevel, true);
    show(menuButtonHand, true);
    show(menuButtonHandText, true);
    if (gameScript) gameScript->pauseGame();
}

void TutorialController::menuHandClick() {
    show(menuButtonHand, false);
    show(menuButtonHandText, false);
    engine().scheduler().invoke(*this, "openSettingsHand", 0.5f, [this] { openSettingsHand(); });
    engine().scheduler().invoke(*this, "openSettingsButtonHandText", 0.5f, [this] { openSettingsButtonHandText(); });
}

void TutorialController::openSettingsHand() { show(settingsButtonHand, true); }
void TutorialController::openSettingsButtonHandText() { show(settingsButtonHandText, true); }

void TutorialController::settingsHandClick() {
    show(settingsButtonHand, false);
    show(settingsButtonHandText, false);
    engine().scheduler().invoke(*this, "openJoystickHand", 0.5f, [this] { openJoystickHand(); });
    engine().scheduler().invoke(*this, "openJoystickButtonHandText", 0.5f, [this] { openJoystickButtonHandText(); });
}

void TutorialController::openJoystickHand() { show(joystickButtonHand, true); }
void TutorialController::openJoystickButtonHandText() { show(joystickButtonHandText, true); }

void TutorialController::joysticHandClick() {
    show(joystickButtonHand, false);
    show(joystickButtonHandText, false);
    show(closeMenuText, true);
    joystickTutorialFinished = true;
    enablePossibleJoystickPointers();
    engine().scheduler().invoke(*this, "addListernerToLevel2", 0.4f, [this] { addListernerToLevel2(); });
}

void TutorialController::addListernerToLevel2() {
    if (!secondTutorialLevel) return;
    if (auto* button = secondTutorialLevel->getComponent<Button>())
        button->addOnClick([self = Handle<TutorialController>(this)] {
            if (self) self->closeMenu();
        });
}

void TutorialController::closeMenu() {
    show(closeMenuText, false);
    show(tapJoystickText, true);
    if (menu) menu->openCloseMenu();
    if (secondTutorialLevel)
        if (auto* button = secondTutorialLevel->getComponent<Button>()) button->removeAllListeners();
    disableSecondTutorialLevel();
}

void TutorialController::disableSecondTutorialLevel() {
    show(menuButtonHand, false);
    show(settingsButtonHand, false);
    show(joystickButtonHand, false);
    setCatchesTouches(secondTutorialLevel, false);
}

const Handle<GameObject>& TutorialController::pointerHand(Direction direction) const {
    switch (direction) {
    case Direction::LEFT: return joyStickPointerHandLeft;
    case Direction::RIGHT: return joyStickPointerHandRight;
    case Direction::UP: return joyStickPointerHandUp;
    case Direction::DOWN: return joyStickPointerHandDown;
    }
    return joyStickPointerHandUp;
}

void TutorialController::enablePossibleJoystickPointers() {
    disableAllJoystickPointers();
    if (!gameScript) return;
    for (char letter : offeredHintLetters(gameScript->loadedHint))
        if (std::optional<Direction> direction = directionOfLetter(letter)) show(pointerHand(*direction), true);
}

void TutorialController::disableAllJoystickPointers() {
    for (Direction d : {Direction::LEFT, Direction::RIGHT, Direction::UP, Direction::DOWN})
        show(pointerHand(d), false);
}

void TutorialController::closetapJoyStickText() { show(tapJoystickText, false); }

bool TutorialController::anyJoystickHandActive() const {
    for (Direction d : {Direction::LEFT, Direction::RIGHT, Direction::UP, Direction::DOWN})
        if (shown(pointerHand(d))) return true;
    return false;
}

bool TutorialController::joyStickPointerHandShown(Direction direction) const {
    return shown(pointerHand(direction));
}

bool TutorialController::secondTutorialLevelShown() const {
    return shown(secondTutorialLevel);
}

// ---- Level 3 ----

void TutorialController::enableUseHintTutorial() {
    useHintTutorialStarted = true;
    show(thirdTutorialLevel, true);
    setCatchesTouches(thirdTutorialLevel, true);
    show(hintButtonHand, true);
    show(useHintButtonText, true);
    if (hintButtonVisiblity) hintButtonVisiblity->openHintIcon();
}

void TutorialController::useHintHandClick() {
    show(hintButtonHand, false);
    show(useHintButtonText, false);
    show(hintYesButtonHand, true);
}

void TutorialController::useHintHandYesClick() {
    show(hintYesButtonHand, false);
    show(useHintMovementText, true);
    useHintTutorialHintBought = true;
    if (pc) pc->playerFirstHint();
    setCatchesTouches(thirdTutorialLevel, false);
}

void TutorialController::goAfterVessa() {
    show(useHintMovementText, false);
    show(bonusHintText, true);
    if (hintButtonVisiblity) hintButtonVisiblity->openHintText();
    useHintTutorialGoAfterVessa = true;
}

void TutorialController::disableUseHintTutorial() {
    show(bonusHintText, false);
    show(thirdTutorialLevel, false);
    hideLevelThreePrompts();
    useHintTutorialFinished = true;
}

// ---- The hands' press handlers ----

namespace {

template <class Handler> void findWiring(Handler& handler) {
    if (!handler.gameScript) handler.gameScript = mainCameraScript(handler.scene());
}

template <class Handler> void findMenu(Handler& handler) {
    findWiring(handler);
    if (!handler.menu && handler.menuObject) handler.menu = handler.menuObject->template getComponent<Menu>();
}

} // namespace

void TutorialHandMenuClick::start() { findMenu(*this); }

void TutorialHandMenuClick::onPress() {
    if (gameScript) gameScript->unPauseGame();
    if (menu) menu->openCloseMenu();
    if (tutorialController) tutorialController->menuHandClick();
}

void TutorialHandSettingsClick::start() { findMenu(*this); }

void TutorialHandSettingsClick::onPress() {
    if (menu) menu->openCloseSettings();
    if (tutorialController) tutorialController->settingsHandClick();
}

void TutorialHandJoystickClick::start() {
    findMenu(*this);
    if (!pc && gameScript && gameScript->settingsStore) pc.emplace(*gameScript->settingsStore);
}

void TutorialHandJoystickClick::onPress() {
    if (pc && !pc->getJoystickVisible() && menu) menu->joystickButtonClick();
    if (gameScript) gameScript->endOpenJoystickTutorial();
}

void TutorialHandHintClick::start() { findWiring(*this); }

void TutorialHandHintClick::onPress() {
    UserService* service = UserService::instance.get();
    if (!service || !service->gsAvailable) {
        if (service && service->gSConnectionTest) service->gSConnectionTest->object().setShown(true);
        return;
    }
    if (gameScript) {
        gameScript->unPauseGame();
        gameScript->useHint();
    }
    if (tutorialController) tutorialController->useHintHandClick();
}

void TutorialHandHintYesClick::start() { findWiring(*this); }

void TutorialHandHintYesClick::onPress() {
    if (gameScript) gameScript->giveHintTutorial();
    if (tutorialController) tutorialController->useHintHandYesClick();
}

} // namespace quarro
