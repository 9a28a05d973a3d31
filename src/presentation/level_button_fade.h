// A level button drawing itself in: revealed after its level's delay with a wipe and a short animation;
// a locked level shows the lock effect instead of the figure.
#pragma once

#include "engine/animation.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <optional>

namespace quarro {

class GameSceneCues;
class SettingsStore;

class LevelButtonFade : public Component {
  public:
    // The level is unlocked; set by the controller for every level up to one past the last finished.
    bool isActivated = false;
    float animationDuration = 0.7f;
    // When the button is revealed after the screen is shown; set from the level number at creation.
    float delay = 1.0f;
    float delayMultiplier = 0.05f;
    bool delayEnabled = true;
    bool tutorialEnabled = false;
    float totalTime = 0;
    Color currentColor{1, 1, 1, 0};
    Handle<Image> tutorialImage;
    SettingsStore* settingsStore = nullptr;
    Handle<GameObject> buttonVisual;
    Handle<Animator> buttonAnimator;
    float closedValue = 0.6f;
    float openedValue = -0.6f;
    // false skips the fade on the first frame.
    bool animationEnabled = true;
    // The wipe opens over this long when the button is revealed; 0 opens it at once.
    float wipeDuration = 0.35f;
    Handle<GameSceneCues> gameScript;

    // The level number is the button's name, or the number its name ends in ("Level12").
    int32_t levelNumber() const;

    void activateLevelButton();
    void deactivateLevelButton();
    void checkButtonStatus();
    void showMeshObjects();
    void hideMeshObjects();
    // Back to before the reveal: the level selection is shown again and draws itself in anew.
    void restart();

    void awake() override;
    void update(float dt) override;

  private:
    void setWipe(float value);
    float wipeTime_ = -1; // below 0: no wipe under way
    Button* button() const;
};

} // namespace quarro
