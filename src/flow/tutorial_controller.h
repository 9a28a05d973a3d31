// The in-game tutorial prompts of the first levels: the level-1 hands and texts, the level-2 walk-through
// to the joystick switch, the level-3 free hint, and the hands' press handlers.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "play/game_scene_services.h"
#include "store/player_controller.h"

#include <optional>
#include <string>

namespace quarro {

class GameScript;
class KeyboardControls;
class Menu;

// The hint button's visibility and its two parts (the coin icon and the count): no hint button in
// levels 1 and 2, and a button held back in level 3 until the hint walk-through offers it.
class TutorialHintButtonVisibility : public Component {
  public:
    Handle<GameScript> gameScript;
    // Taken from `hintButtonObject` when not set.
    Handle<Button> hintButton;
    Handle<GameObject> hintButtonObject;
    Handle<GameObject> hintIcon;
    Handle<GameObject> hintText;

    void start() override;
    void onEnable() override;

    void openHintButton();
    void closeHintButton();
    void openHintIcon();
    void closeHintIcon();
    void openHintText();
    void closeHintText();

  private:
    void fillMissing();
};

// Every prompt of the first levels; sits on the game scene's tutorial panel. A prompt is an object
// that is only shown or hidden: its look and place come from the scene.
class TutorialController : public GameTutorialPrompts {
  public:
    // Found on the main camera when not set.
    Handle<GameScript> gameScript;
    std::optional<PlayerController> pc;
    Handle<Menu> menu;

    // ---- Level 1 ----
    Handle<GameObject> firstTutorialLevel;
    Handle<GameObject> handLeft, handRight, handUp, handDown;
    Handle<GameObject> playerFreeText;
    Handle<GameObject> firstFallText;
    Handle<GameObject> crossOverAllCubeText;

    // ---- Level 2 ----
    // An image that catches touches while the walk-through leads through the menu, with a button.
    Handle<GameObject> secondTutorialLevel;
    Handle<GameObject> menuButtonHand, settingsButtonHand, joystickButtonHand;
    Handle<GameObject> joyStickPointerHandLeft, joyStickPointerHandRight, joyStickPointerHandUp,
        joyStickPointerHandDown;
    Handle<GameObject> menuButtonHandText, settingsButtonHandText, joystickButtonHandText, closeMenuText,
        tapJoystickText;

    // ---- Level 3 ----
    Handle<GameObject> thirdTutorialLevel;
    Handle<TutorialHintButtonVisibility> hintButtonVisiblity;
    Handle<GameObject> hintButtonHand, hintYesButtonHand;
    Handle<GameObject> useHintButtonText, useHintMovementText, bonusHintText;

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update(float dt) override;

    // ---- Texts from the language file ----
    void setTexts(const TutorialPanelLang& texts) override;
    void setCrossOverAllCubeText(const std::string& text);
    void setFirstFallText(const std::string& text);
    void setPlayerFreeText(const std::string& text);
    void setMenuButtonHandText(const std::string& text);
    void setSettingsButtonHandText(const std::string& text);
    void setJoystickButtonHandText(const std::string& text);
    void setcloseMenuText(const std::string& text);
    void setTapJoystickText(const std::string& text);
    void setUseHintButtonText(const std::string& text);
    void setBonusHintText(const std::string& text);
    void setUseHintMovementText(const std::string& text);

    // ---- The current level's start ----
    void resetOnEnable() override;
    void checkHintButtonVisibility() override;

    // ---- Level 1 ----
    void startFirstTutorial() override;
    // Shows the hand of one move letter ("L", "R", "U", "D"); level 1 only.
    void openFirstTutorialHand(const std::string& letter);
    void openFirstTutorialHandNext() override;
    void closeAllFirstTutorialHands() override;
    void openPlayerFreeText() override;
    void closePlayerFreeText() override;
    void closeCrossOverAllCubeText() override;
    void openFirstFallText() override;
    void closeFirstFallText() override;

    // ---- Level 2 ----
    void openJoystickTutorial() override { enableOpenJoystickTutorial(); }
    void enableOpenJoystickTutorial();
    void menuHandClick();
    void openSettingsHand();
    void openSettingsButtonHandText();
    void settingsHandClick();
    void openJoystickHand();
    void openJoystickButtonHandText();
    void joysticHandClick() override;
    // Makes a press on the level-2 overlay close the menu.
    void addListernerToLevel2();
    void closeMenu();
    void disableSecondTutorialLevel();
    void enablePossibleJoystickPointers() override;
    void disableAllJoystickPointers() override;
    void closetapJoyStickText() override;
    bool anyJoystickHandActive() const override;
    bool joyStickPointerHandShown(Direction direction) const override;
    bool secondTutorialLevelShown() const override;
    // The control a hand of levels 2 and 3 waits on to be pressed (the hand itself, or the level-2 overlay
    // once it closes the menu); none between two hands and outside the walk-throughs.
    Button* controlAwaitingTap() const;
    // Whether that control is reached by the back key as well (it opens or closes the menu).
    bool backKeyTaps() const;
    // Whether a walk-through overlay holds the presses now, so the keys answer only its hands.
    bool walkThroughHoldsKeys() const;

    // ---- Level 3 ----
    void openUseHintTutorial() override { enableUseHintTutorial(); }
    void enableUseHintTutorial();
    void useHintHandClick();
    void useHintHandYesClick();
    void goAfterVessa() override;
    void disableUseHintTutorial() override;

  private:
    int32_t selectedLevel() const;
    bool joystickStoredOn() const;
    void switchJoystickOff();
    void hideLevelOnePrompts();
    void hideLevelTwoPrompts();
    void hideLevelThreePrompts();
    // Whether the overlay takes the presses meant for what lies below it.
    static void setCatchesTouches(const Handle<GameObject>& overlay, bool catches);
    const Handle<GameObject>& pointerHand(Direction direction) const;
    // The keyboard layer of the walk-throughs, put on top of the scene's keys: while an overlay holds
    // the presses, Return (Space, the pad's A) presses the control the hand points at, and Escape (the pad's
    // B or Start) where that control opens or closes the menu; every other key waits for the hand.
    void wireKeys();
    void updateKeys();
    Handle<GameObject> keysLayer_;
    Handle<KeyboardControls> keys_;
};

// The press handlers of the walk-through hands. Each sits on its hand, which the scene makes a button.

class TutorialHandMenuClick : public Component {
  public:
    Handle<GameScript> gameScript;
    Handle<TutorialController> tutorialController;
    Handle<GameObject> menuObject;
    Handle<Menu> menu;
    void start() override;
    void onPress();
};

class TutorialHandSettingsClick : public Component {
  public:
    Handle<GameScript> gameScript;
    Handle<TutorialController> tutorialController;
    Handle<GameObject> menuObject;
    Handle<Menu> menu;
    void start() override;
    void onPress();
};

class TutorialHandJoystickClick : public Component {
  public:
    Handle<GameScript> gameScript;
    Handle<TutorialController> tutorialController;
    Handle<GameObject> menuObject;
    Handle<Menu> menu;
    std::optional<PlayerController> pc;
    void start() override;
    void onPress();
};

class TutorialHandHintClick : public Component {
  public:
    Handle<GameScript> gameScript;
    Handle<TutorialController> tutorialController;
    void start() override;
    void onPress();
};

class TutorialHandHintYesClick : public Component {
  public:
    Handle<GameScript> gameScript;
    Handle<TutorialController> tutorialController;
    void start() override;
    void onPress();
};

} // namespace quarro
