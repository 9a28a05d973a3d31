// What a character may ask of the in-game tutorial prompts of the first levels, at a move request and on
// arrival.
#pragma once

#include "level/level_data.h"

namespace quarro {

// The prompt layer over the board in the game scene's first levels. The characters open and close
// prompts and read the walk-through's progress through this; the prompt controller of the game
// scene implements it. A scene without prompts (the tutorial scene, a headless run) has none, and
// the board controller then hands out no prompts at all.
class TutorialPrompts {
  public:
    virtual ~TutorialPrompts() = default;

    // Progress of the walk-throughs, read by the characters' checks.
    bool playerFreeTextShowedOnce = false;
    bool joystickTutorialFinished = false;
    bool useHintTutorialStarted = false;
    bool useHintTutorialGoAfterVessa = false;
    bool useHintTutorialHintBought = false;
    bool useHintTutorialFinished = false;

    virtual void closeFirstFallText() = 0;
    virtual void openFirstFallText() = 0;
    virtual void openFirstTutorialHandNext() = 0;
    virtual void closeAllFirstTutorialHands() = 0;
    virtual void openPlayerFreeText() = 0;
    virtual void closePlayerFreeText() = 0;
    virtual void closeCrossOverAllCubeText() = 0;
    virtual void enablePossibleJoystickPointers() = 0;
    virtual void disableAllJoystickPointers() = 0;
    virtual void closetapJoyStickText() = 0;
    virtual void disableUseHintTutorial() = 0;
    virtual void goAfterVessa() = 0;
    // Whether any of the four joystick pointer hands is shown.
    virtual bool anyJoystickHandActive() const = 0;
    // Whether the pointer hand on the joystick button of `direction` is shown.
    virtual bool joyStickPointerHandShown(Direction direction) const = 0;
    // Whether the level-2 overlay `secondTutorialLevel` is shown.
    virtual bool secondTutorialLevelShown() const = 0;
};

} // namespace quarro
