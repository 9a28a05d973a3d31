// The credits after the last level: a darkening backdrop, texts rising through the screen, then back to the
// level selection behind a fade.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "play/game_scene_services.h"

#include <vector>

namespace quarro {

class GameSceneCues;

class CreditsAnimationUp : public GameCredits {
  public:
    enum State { START_WAITING = 0, BACKGROUND_HALF_FADE_IN = 1, TEXT_UP = 2, BACKGROUND_FADE_IN = 3,
                 BACKGROUND_FADE_OUT = 4 };

    Handle<GameObject> gameCreditsPanel;
    Handle<Image> gameBlock, levelBlock;
    Handle<GameObject> gamePanel, levelPanel;
    State state = START_WAITING;
    Handle<CanvasGroup> background;
    std::vector<Handle<GameObject>> texts;
    float bgFadeInAlpha = 0.7f;
    float bgFadeInDuration = 1.0f, bgFullFadeInDuration = 1.0f, allFadeOutDuration = 1.0f;
    // Units per second.
    float textUpSpeed = 1.0f;
    // Reference pixels per unit of the rise.
    float unitPixels = 60;
    float BG_FADEIN_ALPHA_CALC = 0, BG_FULL_FADEIN_ALPHA_CALC = 0, ALL_FADEOUT_ALPHA_CALC = 1;
    float TEXT_DOWN_DISTANCE = 13, TEXT_UP_DISTANCE = 32, TEXT_UP_DISTANCE_CALC = 32;
    Handle<GameSceneCues> gameScript;

    void startAnimation() override;
    void update(float dt) override;

  private:
    void moveTexts(float units);
};

} // namespace quarro
