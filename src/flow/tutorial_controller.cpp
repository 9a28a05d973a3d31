// The in-game tutorial prompts of the first levels and the press handlers of their hands.
#include "flow/tutorial_controller.h"

#include "engine/engine.h"
#include "engine/scene.h"
#include "flow/game_script.h"
#include "flow/keyboard_controls.h"
#include "flow/menu.h"
#include "flow/shown_state.h"
#include "level/hint_narrowing.h"
#include "rules/cube.h"
#include "services/gs_connection_test_controller.h"
#include "services/user_service.h"

namespace quarro {

namespace {

// A missing prompt, or one with no text component found through getComponentInChildren, is
// skipped, so each public text setter can be called whether or not the scene holds its prompt.
void setPromptText(const Handle<GameObject>& prompt, const std::string& value) {
    if (!prompt) return;
    if (Text* text = prompt->getComponentInChildren<Text>()) text->text = value;
}

// The scene-wide search runs only when there is no object called "Main Camera". A camera that
// lacks the script gives null with no second search, so callers must test the result.
GameScript* mainCameraScript(Scene& scene) {
    GameObject* camera = scene.find("Main Camera");
    return camera ? camera->getComponent<GameScript>() : scene.findComponent<GameScript>();
}

// Only these four capital letters map to a direction. Anything else, lower case included, gives
// nullopt, which enablePossibleJoystickPointers uses to skip the letter.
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
    // Only empty handles are looked up, so references that are already set win and repeated calls
    // do no harm.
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
    // Level 2 hides the button and level 3 shows it. With no game script the condition is false,
    // so the button is hidden.
    showObject(hintButtonObject, gameScript && gameScript->getSelectedLevel() > 2);
}

void TutorialHintButtonVisibility::closeHintButton() {
    showObject(hintButtonObject, false);
}

// The lookup comes first because the controller can call this from its own reset, without relying
// on start or onEnable of this component having run.
void TutorialHintButtonVisibility::openHintIcon() {
    fillMissing();
    if (hintButton) hintButton->interactable = true;
    showObject(hintIcon, true);
}

// This leaves the button object shown but not pressable; hiding the whole button is the job of
// closeHintButton.
void TutorialHintButtonVisibility::closeHintIcon() {
    fillMissing();
    if (hintButton) hintButton->interactable = false;
    showObject(hintIcon, false);
}

void TutorialHintButtonVisibility::openHintText() {
    showObject(hintText, true);
}

void TutorialHintButtonVisibility::closeHintText() {
    showObject(hintText, false);
}

// ---- The controller ----

void TutorialController::awake() {
    if (!gameScript) gameScript = mainCameraScript(scene());
    // Without a script or a settings store pc stays empty. The joystick then counts as off, and
    // resetOnEnable treats the hint as not used before.
    if (gameScript && gameScript->settingsStore) pc.emplace(*gameScript->settingsStore);
}

void TutorialController::start() { wireKeys(); }

void TutorialController::onEnable() {
    resetOnEnable();
}

void TutorialController::update(float) { updateKeys(); }

void TutorialController::onDisable() {
    showObject(menuButtonHand, false);
    showObject(settingsButtonHand, false);
    showObject(joystickButtonHand, false);
    showObject(secondTutorialLevel, false);
}

// The fallback 0 matches none of levels 1 to 3, so resetOnEnable then hides the panels of all
// three.
int32_t TutorialController::selectedLevel() const {
    return gameScript ? gameScript->getSelectedLevel() : 0;
}

bool TutorialController::joystickStoredOn() const {
    return pc && pc->getJoystickVisible();
}

void TutorialController::switchJoystickOff() {
    // The same click call serves both directions: here it runs only when the joystick is stored as
    // on, in TutorialHandJoystickClick only when it is stored as off. Calling it without that
    // check could turn the joystick the wrong way.
    if (joystickStoredOn() && menu) menu->joystickButtonClick();
}

// Changes only whether the overlay takes presses, not whether it is shown. Both the image and the
// button have to change, since either one can hold the pointer back from what lies below.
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
    // The list holds pointers to the handles, so the loop works on the members without copying
    // them.
    for (const auto* prompt : {&playerFreeText, &crossOverAllCubeText, &handLeft, &handRight, &handUp, &handDown,
                               &firstFallText})
        showObject(*prompt, false);
}

void TutorialController::hideLevelTwoPrompts() {
    for (const auto* prompt : {&menuButtonHandText, &settingsButtonHandText, &joystickButtonHandText, &closeMenuText,
                               &tapJoystickText})
        showObject(*prompt, false);
    // The four pointer hands are not in the list above, so they need their own call.
    disableAllJoystickPointers();
}

void TutorialController::hideLevelThreePrompts() {
    for (const auto* prompt : {&hintButtonHand, &hintYesButtonHand, &useHintButtonText, &useHintMovementText,
                               &bonusHintText})
        showObject(*prompt, false);
}

// Brings the prompts to the starting state of the selected level. Level 3 splits in two: a player
// who has used a hint gets the full hint button, others get it held back until the walk-through
// begins.
void TutorialController::resetOnEnable() {
    if (!gameScript) gameScript = mainCameraScript(scene());
    const int32_t level = selectedLevel();
    if (level == 1) {
        switchJoystickOff();
        showObject(firstTutorialLevel, true);
        hideLevelOnePrompts();
    } else {
        showObject(firstTutorialLevel, false);
    }

    // The level 2 overlay starts hidden even on level 2; enableOpenJoystickTutorial shows it when
    // the walk-through begins.
    showObject(secondTutorialLevel, false);
    if (level == 2) {
        joystickTutorialFinished = false;
        hideLevelTwoPrompts();
        switchJoystickOff();
    }

    if (level != 3) {
        showObject(thirdTutorialLevel, false);
        hideLevelThreePrompts();
        return;
    }
    // With no settings-backed pc this test fails and the player is treated as new to hints.
    if (pc && pc->playerUsedHintBefore()) {
        showObject(thirdTutorialLevel, false);
        hideLevelThreePrompts();
        if (hintButtonVisiblity) {
            hintButtonVisiblity->openHintIcon();
            hintButtonVisiblity->openHintText();
        }
        return;
    }
    // For a first-time player the icon comes back in enableUseHintTutorial and the count only in
    // goAfterVessa, so the progress flags must start from false here.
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
    // Only the first path is read, and only its first letter: with "LUR" the left hand is shown.
    // The emptiness checks keep front() and substr from running on missing data.
    if (!hints.empty() && !hints.front().empty()) {
        openFirstTutorialHand(hints.front().substr(0, 1));
        if (!objectShown(crossOverAllCubeText)) showObject(crossOverAllCubeText, true);
    }
    // The finish arrows do not depend on a hint being loaded; they appear even when no hand was
    // shown.
    for (CubeBase* finish : gameScript->getFinishCubes())
        finish->showArrow();
}

// Closing all hands first means at most one is visible afterwards. An unknown letter therefore
// leaves none, while a wrong level or an empty letter leaves the hands as they were.
void TutorialController::openFirstTutorialHand(const std::string& letter) {
    if (selectedLevel() != 1 || letter.empty()) return;
    closeAllFirstTutorialHands();
    if (letter == "L") showObject(handLeft, true);
    if (letter == "R") showObject(handRight, true);
    if (letter == "U") showObject(handUp, true);
    if (letter == "D") showObject(handDown, true);
}

void TutorialController::openFirstTutorialHandNext() {
    if (!gameScript || gameScript->loadedHint.empty()) return;
    const std::string& path = gameScript->loadedHint.front();
    // Takes the second letter of the first path, so "LUR" shows the up hand. The path is not
    // advanced here, so repeated calls give the same letter until loadedHint changes. A path of
    // one letter keeps the current hand.
    if (path.size() > 1) openFirstTutorialHand(path.substr(1, 1));
    if (!objectShown(crossOverAllCubeText)) showObject(crossOverAllCubeText, true);
}

void TutorialController::closeAllFirstTutorialHands() {
    for (const auto* hand : {&handLeft, &handRight, &handUp, &handDown})
        showObject(*hand, false);
}

void TutorialController::openPlayerFreeText() { showObject(playerFreeText, true); }
void TutorialController::closePlayerFreeText() { showObject(playerFreeText, false); }
void TutorialController::closeCrossOverAllCubeText() { showObject(crossOverAllCubeText, false); }

// The fall message replaces the two other level 1 texts, so they do not stand on screen together.
void TutorialController::openFirstFallText() {
    showObject(firstFallText, true);
    if (objectShown(playerFreeText)) showObject(playerFreeText, false);
    if (objectShown(crossOverAllCubeText)) showObject(crossOverAllCubeText, false);
}

void TutorialController::closeFirstFallText() { showObject(firstFallText, false); }

// ---- Level 2 ----

void TutorialController::enableOpenJoystickTutorial() {
    showObject(secondTutorialLevel, true);
    setCatchesTouches(secondTutorialLevel, true);
    showObject(menuButtonHand, true);
    showObject(menuButtonHandText, true);
    // The pause set here is lifted by TutorialHandMenuClick when the menu hand is pressed.
    if (gameScript) gameScript->pauseGame();
}

void TutorialController::menuHandClick() {
    showObject(menuButtonHand, false);
    showObject(menuButtonHandText, false);
    // The next hand and its text come from two separate timers with the same delay of 0.5, so
    // changing one delay alone would split them. settingsHandClick follows the same pattern.
    engine().scheduler().invoke(*this, "openSettingsHand", 0.5f, [this] { openSettingsHand(); });
    engine().scheduler().invoke(*this, "openSettingsButtonHandText", 0.5f, [this] { openSettingsButtonHandText(); });
}

void TutorialController::openSettingsHand() { showObject(settingsButtonHand, true); }
void TutorialController::openSettingsButtonHandText() { showObject(settingsButtonHandText, true); }

void TutorialController::settingsHandClick() {
    showObject(settingsButtonHand, false);
    showObject(settingsButtonHandText, false);
    engine().scheduler().invoke(*this, "openJoystickHand", 0.5f, [this] { openJoystickHand(); });
    engine().scheduler().invoke(*this, "openJoystickButtonHandText", 0.5f, [this] { openJoystickButtonHandText(); });
}

void TutorialController::openJoystickHand() { showObject(joystickButtonHand, true); }
void TutorialController::openJoystickButtonHandText() { showObject(joystickButtonHandText, true); }

void TutorialController::joysticHandClick() {
    showObject(joystickButtonHand, false);
    showObject(joystickButtonHandText, false);
    showObject(closeMenuText, true);
    joystickTutorialFinished = true;
    enablePossibleJoystickPointers();
    // The close listener is added after a delay of 0.4, so the overlay does not close the menu
    // through it before then.
    engine().scheduler().invoke(*this, "addListernerToLevel2", 0.4f, [this] { addListernerToLevel2(); });
}

void TutorialController::addListernerToLevel2() {
    if (!secondTutorialLevel) return;
    // The listener holds a Handle and tests it at each press instead of keeping a bare pointer.
    // Each call adds another listener, and closeMenu clears them.
    if (auto* button = secondTutorialLevel->getComponent<Button>())
        button->addOnClick([self = Handle<TutorialController>(this)] {
            if (self) self->closeMenu();
        });
}

void TutorialController::closeMenu() {
    showObject(closeMenuText, false);
    showObject(tapJoystickText, true);
    if (menu) menu->openCloseMenu();
    // This removes every listener on the overlay's button, so one added elsewhere in code would go
    // too.
    if (secondTutorialLevel)
        if (auto* button = secondTutorialLevel->getComponent<Button>()) button->removeAllListeners();
    disableSecondTutorialLevel();
}

// The overlay stays shown and merely stops catching touches; resetOnEnable or onDisable hides it
// later.
void TutorialController::disableSecondTutorialLevel() {
    showObject(menuButtonHand, false);
    showObject(settingsButtonHand, false);
    showObject(joystickButtonHand, false);
    setCatchesTouches(secondTutorialLevel, false);
}

// Returns a reference to a member, so it must not outlive the controller. Mapping the directions
// in one place keeps the showing, hiding and querying of pointer hands in step.
const Handle<GameObject>& TutorialController::pointerHand(Direction direction) const {
    switch (direction) {
    case Direction::LEFT: return joyStickPointerHandLeft;
    case Direction::RIGHT: return joyStickPointerHandRight;
    case Direction::UP: return joyStickPointerHandUp;
    case Direction::DOWN: return joyStickPointerHandDown;
    }
    // Reached only for a value outside the four directions; it gives every path a valid reference.
    return joyStickPointerHandUp;
}

// Clears old pointers first, then shows one per offered letter: if 'L' and 'U' are offered, the
// left and up hands appear together. Without a game script all stay hidden.
void TutorialController::enablePossibleJoystickPointers() {
    disableAllJoystickPointers();
    if (!gameScript) return;
    for (char letter : offeredHintLetters(gameScript->loadedHint))
        if (std::optional<Direction> direction = directionOfLetter(letter)) showObject(pointerHand(*direction), true);
}

void TutorialController::disableAllJoystickPointers() {
    for (Direction d : {Direction::LEFT, Direction::RIGHT, Direction::UP, Direction::DOWN})
        showObject(pointerHand(d), false);
}

void TutorialController::closetapJoyStickText() { showObject(tapJoystickText, false); }

bool TutorialController::anyJoystickHandActive() const {
    for (Direction d : {Direction::LEFT, Direction::RIGHT, Direction::UP, Direction::DOWN})
        if (objectShown(pointerHand(d))) return true;
    return false;
}

bool TutorialController::joyStickPointerHandShown(Direction direction) const {
    return objectShown(pointerHand(direction));
}

bool TutorialController::secondTutorialLevelShown() const {
    return objectShown(secondTutorialLevel);
}

// ---- The walk-throughs by keys ----

namespace {

bool catchesTouches(const Handle<GameObject>& overlay) {
    if (!overlay || !overlay->activeInHierarchy()) return false;
    const auto* image = overlay->getComponent<Image>();
    return image && image->raycastTarget;
}

Button* buttonOf(const Handle<GameObject>& object) {
    return objectShown(object) ? object->getComponent<Button>() : nullptr;
}

} // namespace

bool TutorialController::walkThroughHoldsKeys() const {
    return catchesTouches(secondTutorialLevel) || catchesTouches(thirdTutorialLevel);
}

Button* TutorialController::controlAwaitingTap() const {
    if (!walkThroughHoldsKeys()) return nullptr;
    for (const auto* hand : {&menuButtonHand, &settingsButtonHand, &joystickButtonHand, &hintButtonHand,
                             &hintYesButtonHand})
        if (Button* button = buttonOf(*hand)) return button;
    // After the switch, a press anywhere on the overlay closes the menu.
    if (objectShown(closeMenuText) && catchesTouches(secondTutorialLevel))
        return secondTutorialLevel->getComponent<Button>();
    return nullptr;
}

bool TutorialController::backKeyTaps() const {
    return objectShown(menuButtonHand) || (objectShown(closeMenuText) && catchesTouches(secondTutorialLevel));
}

void TutorialController::wireKeys() {
    if (keys_) return;
    keys_ = scene().findComponent<KeyboardControls>();
    if (!keys_) return;
    GameObject& holder = scene().createObject("WalkThroughKeys", &object());
    holder.setShown(false);
    keysLayer_ = &holder;
    KeyboardControls::Layer layer;
    layer.panel = keysLayer_;
    layer.confirmNow = [self = Handle<TutorialController>(this)]() -> Button* {
        return self ? self->controlAwaitingTap() : nullptr;
    };
    keys_->layers.insert(keys_->layers.begin(), std::move(layer));
}

void TutorialController::updateKeys() {
    if (!keys_ || !keysLayer_) return;
    showObject(keysLayer_, walkThroughHoldsKeys());
    for (KeyboardControls::Layer& layer : keys_->layers) {
        if (layer.panel != keysLayer_) continue;
        Button* back = backKeyTaps() ? controlAwaitingTap() : nullptr;
        layer.back = back;
        layer.start = back;
    }
}

// ---- Level 3 ----

void TutorialController::enableUseHintTutorial() {
    useHintTutorialStarted = true;
    showObject(thirdTutorialLevel, true);
    setCatchesTouches(thirdTutorialLevel, true);
    showObject(hintButtonHand, true);
    showObject(useHintButtonText, true);
    // Undoes the hold that resetOnEnable put on the button, making it pressable and its icon
    // visible.
    if (hintButtonVisiblity) hintButtonVisiblity->openHintIcon();
}

void TutorialController::useHintHandClick() {
    showObject(hintButtonHand, false);
    showObject(useHintButtonText, false);
    showObject(hintYesButtonHand, true);
}

void TutorialController::useHintHandYesClick() {
    showObject(hintYesButtonHand, false);
    showObject(useHintMovementText, true);
    useHintTutorialHintBought = true;
    if (pc) pc->playerFirstHint();
    // From here presses pass through the overlay while the movement text stays up.
    setCatchesTouches(thirdTutorialLevel, false);
}

// Swaps the movement text for the bonus text and reveals the hint count, which had been hidden
// since the level 3 reset.
void TutorialController::goAfterVessa() {
    showObject(useHintMovementText, false);
    showObject(bonusHintText, true);
    if (hintButtonVisiblity) hintButtonVisiblity->openHintText();
    useHintTutorialGoAfterVessa = true;
}

void TutorialController::disableUseHintTutorial() {
    showObject(bonusHintText, false);
    showObject(thirdTutorialLevel, false);
    hideLevelThreePrompts();
    useHintTutorialFinished = true;
}

// ---- The hands' press handlers ----

namespace {

// Works for any handler with a gameScript member. findMenu also needs menu and menuObject, which
// is why the two hint handlers call only this one.
template <class Handler> void findWiring(Handler& handler) {
    if (!handler.gameScript) handler.gameScript = mainCameraScript(handler.scene());
}

template <class Handler> void findMenu(Handler& handler) {
    findWiring(handler);
    // The word template is required because the handler's type depends on the template parameter;
    // without it the call would not parse as a template call.
    if (!handler.menu && handler.menuObject) handler.menu = handler.menuObject->template getComponent<Menu>();
}

} // namespace

void TutorialHandMenuClick::start() { findMenu(*this); }

// The game resumes and the menu call is made before the controller hides this hand and starts the
// timers for the next one.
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
    // Must follow findMenu, which may be what fills gameScript.
    if (!pc && gameScript && gameScript->settingsStore) pc.emplace(*gameScript->settingsStore);
}

void TutorialHandJoystickClick::onPress() {
    // Clicks only when the joystick is stored as off, so a joystick that is already on is left on.
    if (pc && !pc->getJoystickVisible() && menu) menu->joystickButtonClick();
    if (gameScript) gameScript->endOpenJoystickTutorial();
}

void TutorialHandHintClick::start() { findWiring(*this); }

void TutorialHandHintClick::onPress() {
    UserService* service = UserService::instance.get();
    // When the service is missing or unavailable the press ends here: no hint is used and the hand
    // stays, so it can be pressed again. The connection test object is shown if there is one.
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
    // The hint is given before the controller moves on to the movement text and calls
    // playerFirstHint.
    if (gameScript) gameScript->giveHintTutorial();
    if (tutorialController) tutorialController->useHintHandYesClick();
}

} // namespace quarro
