// The game-over caption's fade-in: its backdrop to 0.7 and its text to full, whenever it is shown.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace quarro {

class GameOverAnimation : public Component {
  public:
    Handle<CanvasGroup> gameOverTextCanvas;
    Handle<Text> gameOverText;
    float canvasStartAlpha = 0;
    float textStartAlpha = 0;
    float canvasEndAlpha = 0.7f;
    float textEndAlpha = 1.0f;
    // Alpha per second.
    float canvasAlphaAnimationSpeed = 1.0f;
    float textAlphaAnimationSpeed = 1.0f;
    bool startAnimating = false;

    void onEnable() override;
    void onDisable() override;
    void update(float dt) override;

  private:
    void reset();
};

} // namespace quarro
