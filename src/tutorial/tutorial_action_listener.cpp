// The tutorial's script of eighteen actions: one instruction panel each, only that action accepted, and the
// fade into the game scene at the end.
#include "tutorial/tutorial_action_listener.h"

#include "engine/engine.h"
#include "tutorial/game_script_tutorial.h"
#include "tutorial/menu_tutorial.h"

#include <algorithm>

namespace quarro {

namespace {

// Leads the player through a fixed list of actions: swipes, menu clicks, then joystick presses
// with a hint between them. Swipes and button handlers record what was done in userDoneAction, and
// checkActionDone() compares it with expectedAction(), changes the panel and has prepare() open
// the input for the next action. Moves are checked when setWalking(false) reports the end of a
// walk, clicks by their own handler, at once or after menuOpenTime. After the last action the
// closing panel is shown, and goToGame() starts the fade that ends in the game scene.
constexpr ActionType kScript[TutorialActionListener::kSteps] = {
    ActionType::MOVE_RIGHT,          ActionType::MOVE_RIGHT,         ActionType::MOVE_DOWN,
    ActionType::MOVE_DOWN,           ActionType::OPEN_MAIN_MENU,     ActionType::OPEN_SETTINGS_MENU,
    ActionType::ENABLE_JOYSTICK,     ActionType::CLOSE_MAIN_MENU,    ActionType::JOYSTICT_MOVE_LEFT,
    ActionType::JOYSTICT_MOVE_LEFT,  ActionType::JOYSTICT_MOVE_DOWN, ActionType::JOYSTICT_MOVE_DOWN,
    ActionType::OPEN_USE_HINT_PANEL, ActionType::USE_HINT,           ActionType::JOYSTICT_MOVE_DOWN,
    ActionType::JOYSTICT_MOVE_RIGHT, ActionType::JOYSTICT_MOVE_UP,   ActionType::JOYSTICT_MOVE_RIGHT,
};

// An empty result tells prepare() that the action is not a joystick press, so it goes on to the
// menu and hint buttons.
std::optional<Direction> joystickDirection(ActionType action) {
    switch (action) {
    case ActionType::JOYSTICT_MOVE_LEFT: return Direction::LEFT;
    case ActionType::JOYSTICT_MOVE_RIGHT: return Direction::RIGHT;
    case ActionType::JOYSTICT_MOVE_UP: return Direction::UP;
    case ActionType::JOYSTICT_MOVE_DOWN: return Direction::DOWN;
    default: return std::nullopt;
    }
}

ActionType joystickAction(Direction direction) {
    switch (direction) {
    case Direction::LEFT: return ActionType::JOYSTICT_MOVE_LEFT;
    case Direction::RIGHT: return ActionType::JOYSTICT_MOVE_RIGHT;
    case Direction::UP: return ActionType::JOYSTICT_MOVE_UP;
    case Direction::DOWN: return ActionType::JOYSTICT_MOVE_DOWN;
    }
    // Reached only for a value outside the four directions; EMPTY matches no step of the script.
    return ActionType::EMPTY;
}

bool isSwipe(ActionType action) {
    return action == ActionType::MOVE_LEFT || action == ActionType::MOVE_RIGHT || action == ActionType::MOVE_UP ||
           action == ActionType::MOVE_DOWN;
}

// The click holds a handle to the script, not a bare reference, so a click after the script is
// gone does nothing. Listeners add up, so handlers remove theirs once used: if the opening
// listener of step 5 were still on the main menu button at step 8, one click would toggle the menu
// twice and leave it open.
template <class Call> void attach(const Handle<Button>& button, TutorialActionListener& script, Call call) {
    if (!button) return;
    button->addOnClick([self = Handle<TutorialActionListener>(&script), call] {
        if (self) (self.get()->*call)();
    });
}

void removeListeners(const Handle<Button>& button) {
    if (button) button->removeAllListeners();
}

} // namespace

TutorialActionListener::TutorialActionListener() : actionsList(std::begin(kScript), std::end(kScript)) {}

void TutorialActionListener::setTexts(const TutorialPanelLang& texts) {
    // The order is that of panelDescription, and there must be kSteps entries: a shorter list
    // would leave null pointers that the loop reads. The pointers are used only during this call.
    const std::string* descriptions[kSteps] = {
        &texts.panel1Description,  &texts.panel2Description,  &texts.panel3Description,  &texts.panel4Description,
        &texts.panel5Description,  &texts.panel6Description,  &texts.panel7Description,  &texts.panel8Description,
        &texts.panel9Description,  &texts.panel10Description, &texts.panel11Description, &texts.panel12Description,
        &texts.panel13Description, &texts.panel14Description, &texts.panel15Description, &texts.panel16Description,
        &texts.panel17Description, &texts.panel18Description};
    for (size_t i = 0; i < kSteps; ++i)
        if (panelDescription[i]) panelDescription[i]->text = *descriptions[i];
    if (staticTitle) staticTitle->text = texts.staticTitle;
    if (finishDescription) finishDescription->text = texts.finishDescription;
    if (ok) ok->text = texts.ok;
}

void TutorialActionListener::awake() {
    if (settingsStore) playerController.emplace(*settingsStore);
    // The scene starts fully covered, and fadeSteps() then uncovers it.
    setCoverAlpha(1);
    enterToScene = true;
}

void TutorialActionListener::start() {
    gameScriptTutorial = object().getComponent<GameScriptTutorial>();
    if (!gameScriptTutorial) gameScriptTutorial = scene().findComponent<GameScriptTutorial>();
    // Only the panel is shown here. The first action does not pass through prepare(), so the first
    // swipe relies on swipeMove already being set.
    showGui(currentGuiIndex, true);
}

MenuTutorial* TutorialActionListener::menu() const {
    return menuPanel ? menuPanel->getComponent<MenuTutorial>() : nullptr;
}

// An index outside the list gives EMPTY, so a swipe after the last step matches nothing.
ActionType TutorialActionListener::expectedAction() const {
    if (currentActionIndex < 0 || static_cast<size_t>(currentActionIndex) >= actionsList.size())
        return ActionType::EMPTY;
    return actionsList[static_cast<size_t>(currentActionIndex)];
}

void TutorialActionListener::showGui(int32_t index, bool shown) {
    // An index outside the list is ignored, so there may be fewer panels than actions.
    if (index < 0 || static_cast<size_t>(index) >= guiList.size()) return;
    if (const Handle<GameObject>& panel = guiList[static_cast<size_t>(index)]) panel->setShown(shown);
}

void TutorialActionListener::setCoverAlpha(float alpha) {
    if (gameBlock) gameBlock->color.a = alpha;
}

// ---- The frame ----

void TutorialActionListener::update(float dt) {
    swipeStep();
    fadeSteps(dt);
}

Vec3 TutorialActionListener::recognizeDirection() const {
    return swipeDirection(startPosition, endPosition, touchTolerance);
}

void TutorialActionListener::swipeStep() {
    // swipeMove is set only while the script waits for a swipe. Once the joystick is visible
    // swipes are ignored altogether.
    if (paused || walking || joystickVisible || !swipeMove) return;
    const Input& input = engine().input();
    const Vec2 p = input.pointerPosition();
    if (input.pointerWentDown()) startPosition = {p.x, p.y, 0};
    if (!input.pointerWentUp()) return;
    endPosition = {p.x, p.y, 0};
    dir = recognizeDirection();
    // A zero vector means no direction was recognized, and the script keeps waiting for another
    // swipe.
    if (dir == Vec3{}) return;
    // Down is the starting choice, left in place when none of the three tests below matches.
    ActionType action = ActionType::MOVE_DOWN;
    void (GameScriptTutorial::*press)() = &GameScriptTutorial::joystickDownPress;
    if (dir == directions::left) {
        action = ActionType::MOVE_LEFT;
        press = &GameScriptTutorial::joystickLeftPress;
    } else if (dir == directions::right) {
        action = ActionType::MOVE_RIGHT;
        press = &GameScriptTutorial::joystickRightPress;
    } else if (dir == directions::up) {
        action = ActionType::MOVE_UP;
        press = &GameScriptTutorial::joystickUpPress;
    }
    userDoneAction = action;
    // A wrong swipe moves nobody and leaves swipeMove set, so the player can try again at once.
    if (action != expectedAction()) return;
    // Closed before the character starts, so one step takes one swipe. The step itself is counted
    // later, when setWalking(false) is called, and prepare() opens swiping again if the next
    // action needs it.
    swipeMove = false;
    if (gameScriptTutorial) (gameScriptTutorial.get()->*press)();
}

void TutorialActionListener::fadeSteps(float dt) {
    if (exitFromScene && gameBlock) {
        // The game takes over in the frame after the cover is full, so that a full cover is drawn.
        if (gameBlock->color.a >= 1) {
            // Cleared before loading, so that if no load can be started a later goToGame() is not
            // turned away and can try again.
            exitFromScene = false;
            // The load was normally started ahead of time in step 13; this covers an exit that
            // comes before it.
            if (!asyncLoad) loadGameScene();
            if (asyncLoad) asyncLoad->allowSceneActivation = true;
        } else {
            gameBlock->color.a = std::min(1.0f, gameBlock->color.a + dt * blockSpeed);
        }
    }
    if (enterToScene && gameBlock) {
        // If goToGame() zeroes the cover while this opening fade still runs, the next frame adds
        // one step above and takes it off here: 0 + 0.1 - 0.1 = 0. That ends the opening fade, and
        // from then on only the closing one runs.
        gameBlock->color.a -= dt * blockSpeed;
        if (gameBlock->color.a <= 0) {
            gameBlock->color.a = 0;
            enterToScene = false;
        }
    }
}

// ---- The script ----

void TutorialActionListener::checkActionDone() {
    // The range is tested first because expectedAction() gives EMPTY past the end, which would
    // equal a used-up userDoneAction and count as a done step.
    if (static_cast<size_t>(currentActionIndex) >= actionsList.size() || userDoneAction != expectedAction()) return;
    // The action is used up: when two characters end the same step, the second report must not count
    // it again for the next step, which may expect the same action.
    userDoneAction = ActionType::EMPTY;
    ++currentActionIndex;
    // After step 18 the index goes from 17 to 18, the size of the list. tutorialFinish() then
    // picks the panel itself, so the panel index is not moved on.
    if (static_cast<size_t>(currentActionIndex) == actionsList.size()) {
        tutorialFinish();
        return;
    }
    showGui(currentGuiIndex, false);
    ++currentGuiIndex;
    showGui(currentGuiIndex, true);
    prepare(expectedAction());
}

// Opens the input for one action: swiping, one joystick button with its pointing hand, or the
// button that the step needs. It runs as soon as the step before is counted.
void TutorialActionListener::prepare(ActionType action) {
    if (isSwipe(action)) {
        swipeMove = true;
        return;
    }
    if (std::optional<Direction> d = joystickDirection(action)) {
        if (Handle<GameObject>& hand = joystickHand(*d)) hand->setShown(true);
        using Press = void (TutorialActionListener::*)();
        // Indexed by the number of the Direction, so the order here must stay that of the enum's
        // values; a change there would attach the wrong handler.
        const Press presses[] = {&TutorialActionListener::joystickPressUp, &TutorialActionListener::joystickPressDown,
                                 &TutorialActionListener::joystickPressLeft,
                                 &TutorialActionListener::joystickPressRight};
        attach(joystickButton(*d), *this, presses[static_cast<int>(*d)]);
        return;
    }
    switch (action) {
    case ActionType::OPEN_MAIN_MENU: attach(mainMenuButton, *this, &TutorialActionListener::clickMenuButtonOpen); break;
    case ActionType::CLOSE_MAIN_MENU:
        // Both the menu button and the background close the menu, so either click completes this
        // step.
        attach(mainMenuButton, *this, &TutorialActionListener::clickMenuButtonClose);
        attach(menuBackgroundObject, *this, &TutorialActionListener::clickMenuButtonClose);
        break;
    case ActionType::OPEN_SETTINGS_MENU:
        attach(settingsMenuButton, *this, &TutorialActionListener::clickSettingsMenuButton);
        break;
    case ActionType::ENABLE_JOYSTICK:
        attach(joystickMenuButton, *this, &TutorialActionListener::clickJoystickMenuButton);
        break;
    case ActionType::OPEN_USE_HINT_PANEL:
        // The game scene starts loading one second into this step, while the player is still busy,
        // so that the final fade need not wait for the whole load.
        engine().scheduler().invoke(*this, "loadGameScene", 1.0f, [this] { loadGameScene(); });
        attach(useHintPanelButton, *this, &TutorialActionListener::clickUseHintButton);
        break;
    case ActionType::USE_HINT: attach(useHintYesButton, *this, &TutorialActionListener::clickUseHintYesButton); break;
    default: break;
    }
}

// The end of a walk is what completes a move. The start of one only sets the flag, which blocks
// swipes and joystick presses until the walk is over.
void TutorialActionListener::setWalking(bool value) {
    if (!value) checkActionDone();
    walking = value;
}

// ---- Click handlers ----

void TutorialActionListener::clickMenuButtonOpen() {
    userDoneAction = ActionType::OPEN_MAIN_MENU;
    if (MenuTutorial* m = menu()) m->openCloseMenu();
    removeListeners(mainMenuButton);
    // The step is counted only after menuOpenTime, so the next panel and its button listener come
    // that much later than the click.
    engine().scheduler().invoke(*this, "checkActionDone", menuOpenTime, [this] { checkActionDone(); });
}

void TutorialActionListener::clickMenuButtonClose() {
    userDoneAction = ActionType::CLOSE_MAIN_MENU;
    // This toggle closes the menu because step 5 left it open. MenuTutorial then also closes the
    // settings page of step 6 and resumes the board, which the joystick moves that follow need.
    if (MenuTutorial* m = menu()) m->openCloseMenu();
    removeListeners(mainMenuButton);
    checkActionDone();
}

void TutorialActionListener::clickSettingsMenuButton() {
    userDoneAction = ActionType::OPEN_SETTINGS_MENU;
    if (MenuTutorial* m = menu()) m->openCloseSettings();
    removeListeners(settingsMenuButton);
    engine().scheduler().invoke(*this, "checkActionDone", menuOpenTime, [this] { checkActionDone(); });
}

void TutorialActionListener::clickJoystickMenuButton() {
    userDoneAction = ActionType::ENABLE_JOYSTICK;
    if (MenuTutorial* m = menu()) m->joystickButtonClick();
    // Kept in step with the menu's own switch: from here on swipeStep() returns early and moves
    // come from the joystick buttons.
    joystickVisible = !joystickVisible;
    removeListeners(joystickMenuButton);
    checkActionDone();
}

Handle<Button>& TutorialActionListener::joystickButton(Direction direction) {
    switch (direction) {
    case Direction::LEFT: return joystickLeftButton;
    case Direction::RIGHT: return joystickRightButton;
    case Direction::UP: return joystickUpButton;
    case Direction::DOWN: return joystickDownButton;
    }
    // Only a value outside the four directions gets here; a reference must be returned in any
    // case.
    return joystickUpButton;
}

Handle<GameObject>& TutorialActionListener::joystickHand(Direction direction) {
    switch (direction) {
    case Direction::LEFT: return joystickHandLeft;
    case Direction::RIGHT: return joystickHandRight;
    case Direction::UP: return joystickHandUp;
    case Direction::DOWN: return joystickHandDown;
    }
    return joystickHandUp;
}

void TutorialActionListener::joystickPress(Direction direction) {
    // A press while a character walks is dropped; the button keeps waiting for the real one.
    if (walking) return;
    // Only recorded here; the step is counted when the walk that this press starts has ended.
    userDoneAction = joystickAction(direction);
    if (Handle<GameObject>& hand = joystickHand(direction)) hand->setShown(false);
    // Removed after one accepted press. Steps 9 and 10 both use the left button, and prepare()
    // attaches a new listener for the second.
    removeListeners(joystickButton(direction));
    if (!gameScriptTutorial) return;
    switch (direction) {
    case Direction::LEFT: gameScriptTutorial->joystickLeftPress(); break;
    case Direction::RIGHT: gameScriptTutorial->joystickRightPress(); break;
    case Direction::UP: gameScriptTutorial->joystickUpPress(); break;
    case Direction::DOWN: gameScriptTutorial->joystickDownPress(); break;
    }
}

void TutorialActionListener::joystickPressLeft() { joystickPress(Direction::LEFT); }
void TutorialActionListener::joystickPressRight() { joystickPress(Direction::RIGHT); }
void TutorialActionListener::joystickPressUp() { joystickPress(Direction::UP); }
void TutorialActionListener::joystickPressDown() { joystickPress(Direction::DOWN); }

void TutorialActionListener::clickUseHintButton() {
    userDoneAction = ActionType::OPEN_USE_HINT_PANEL;
    // The hint question is opened first; counting the step then makes prepare() attach the
    // listener to its "yes" button.
    if (gameScriptTutorial) gameScriptTutorial->useHint();
    removeListeners(useHintPanelButton);
    checkActionDone();
}

void TutorialActionListener::clickUseHintYesButton() {
    userDoneAction = ActionType::USE_HINT;
    if (gameScriptTutorial) gameScriptTutorial->giveHint();
    removeListeners(useHintYesButton);
    checkActionDone();
}

// ---- The end ----

void TutorialActionListener::tutorialFinish() {
    // Every panel is hidden, whichever was showing, and the last one in the list serves as the
    // closing panel.
    for (const auto& panel : guiList)
        if (panel) panel->setShown(false);
    if (!guiList.empty() && guiList.back()) guiList.back()->setShown(true);
    // At least level 1, raised in one step: another copy of the game may have stored more meanwhile.
    if (playerController) playerController->raiseLastLevel(1);
}

void TutorialActionListener::loadGameScene() {
    // Started at most once, whether the timer of step 13 or the closing fade asks first.
    if (asyncLoad) return;
    asyncLoad = engine().scenes().loadAsync("game");
    // Holds the loaded scene back until fadeSteps() allows it; without this the game could replace
    // the tutorial in the middle of a step.
    if (asyncLoad) asyncLoad->allowSceneActivation = false;
}

void TutorialActionListener::goToGame() {
    // A second click during the fade is ignored, as it would set the cover back to clear and start
    // the fade over.
    if (exitFromScene) return;
    setCoverAlpha(0);
    exitFromScene = true;
}

} // namespace quarro
