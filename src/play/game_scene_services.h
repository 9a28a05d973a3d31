// What the game scene's controller asks of the parts of the scene built around it: the ad policy, the
// menu, the tutorial prompts, the hint display, the prompts and notices, the intro video and app events.
#pragma once

#include "engine/object.h"
#include "level/level_data.h"
#include "rules/tutorial_prompts.h"

#include <cstdint>

namespace quarro {

// Each of these is a component that the scene puts on the main camera object (or anywhere in the
// scene); the controller finds it when the scene starts. A scene without one simply goes without
// that feature: the controller skips the call.

// Video ads after every n-th loss or win of a level.
class LevelAdPolicy : public Component {
  public:
    virtual void initializeQuarroAdvertisement() = 0;
    // `level` is the record of the level just won.
    virtual void nextLevelAdvertise(const LevelDO& level) = 0;
    // `level` is the record of the level just left, lost or quit.
    virtual void gameOverAdvertise(const LevelDO& level) = 0;
};

// The in-game menu.
class GameMenuControls : public Component {
  public:
    virtual void closeMenu() = 0;
    virtual bool menuOpened() const = 0;
    // The joystick switch of the settings page, as if pressed.
    virtual void joystickButtonClick() = 0;
};

// The pointing hands and texts of the first levels, with the walk-through steps the controller starts.
class GameTutorialPrompts : public Component, public TutorialPrompts {
  public:
    // The eleven prompt texts of the language file's tutorial panel.
    virtual void setTexts(const TutorialPanelLang& texts) = 0;
    // The level-1 walk-through, when its intro has ended.
    virtual void startFirstTutorial() = 0;
    // Back to the start of the current level's walk-through.
    virtual void resetOnEnable() = 0;
    virtual void checkHintButtonVisibility() = 0;
    virtual void openJoystickTutorial() = 0;
    // The joystick hand has been pressed.
    virtual void joysticHandClick() = 0;
    virtual void openUseHintTutorial() = 0;
};

// The hint display over the board.
class HintDisplay : public Component {
  public:
    // The hint button's press: the backend check, then the question (or the no-hint) panel.
    virtual void useHint() = 0;
    // A hint that costs nothing, as the hint tutorial gives it.
    virtual void giveHintTutorial() = 0;
    // Lets the hint button be pressed again once a level is built.
    virtual void makeHintButtonPressable() = 0;
    // Removes the flashing pieces and the ghost characters of a hint on show.
    virtual void unflushHintBox() = 0;
};

// The rate-us prompt and the consent notice.
class GamePromptPanels : public Component {
  public:
    virtual void showRateUsPanel() = 0;
    virtual void checkGDPR() = 0;
};

// The intro video of a level with a new piece kind.
class IntroVideo : public Component {
  public:
    virtual void play(int32_t levelNumber) = 0;
};

// The credits after the last level; they end on the level selection.
class GameCredits : public Component {
  public:
    virtual void startAnimation() = 0;
};

// The fades between the scene's panels, as the parts around them see them.
class SceneTransitions : public Component {
  public:
    // A full-screen ad is over the game, and has gone again.
    virtual void transitionAdShow() = 0;
    virtual void transitionAdHide() = 0;
    // The fade from one level to the next is running.
    virtual bool gameToGamePlaying() const = 0;
};

// App events for the social SDK.
class AppEvents : public Component {
  public:
    virtual void activateApp() = 0;
    virtual void logAchieveLevelEvent(int32_t levelNumber) = 0;
};

} // namespace quarro
