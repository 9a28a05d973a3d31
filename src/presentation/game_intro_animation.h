// The level introduction: a backdrop and the level's text fade in over the board, wait, and give way to
// a play button; the board is released when the panel has faded out.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <vector>

namespace quarro {

class GameSceneCues;
class SceneTransitions;

class GameIntroAnimation : public Component {
  public:
    enum class AnimationState {
        BACKGROUND_FADE_IN = 0,
        FADE_IN = 1,
        WAITING = 2,
        BACKGROUND_FADE_OUT = 3,
        PLAY_BUTTON_FADE_IN = 4,
        FOREGROUND_WAIT = 5,
        FOREGROUND_FADE_OUT = 6,
    };

    static constexpr float BACKGROUND_WAIT_ALPHA = 0.2f;
    float BACKGROUND_FADE_IN_DURATION = 1, FADE_IN_DURATION = 1, WAITING_DURATION = 1,
          BACKGROUND_FADE_OUT_DURATION = 1, PLAY_BUTTON_FADE_IN_DURATION = 1,
          FOREGROUND_FADE_OUT_DURATION = 1;
    float BACKGROUND_FADE_IN_DURATION_CALC = 0, FADE_IN_DURATION_CALC = 0, WAITING_DURATION_CALC = 0,
          BACKGROUND_FADE_OUT_DURATION_CALC = 0, PLAY_BUTTON_FADE_IN_DURATION_CALC = 0,
          FOREGROUND_FADE_OUT_DURATION_CALC = 0;

    // ---- Scene wiring ----
    Handle<GameObject> platform;
    Handle<SceneTransitions> panelTransition;
    Handle<GameObject> gameIntroPanel;
    Handle<CanvasGroup> background;
    Handle<CanvasGroup> playGameButton;
    std::vector<Handle<CanvasGroup>> animationObjects;
    std::vector<Handle<Image>> animationSpriteObjects;

    bool isAnimating = false;
    AnimationState state = AnimationState::BACKGROUND_FADE_IN;

    void start() override;
    void update(float dt) override;

    void startAnimation();
    void playGame();
    void stopAnimation();
    void showAnimationObjects();

  private:
    void setForegroundAlpha(float alpha);
    void addForegroundAlpha(float amount);
    void step(float dt);
    GameSceneCues* gameScript() const;
};

} // namespace quarro
