// The game-over caption's fade-in.
#include "presentation/game_over_animation.h"

namespace quarro {

void GameOverAnimation::reset() {
    if (gameOverText) gameOverText->color.a = textStartAlpha;
    if (gameOverTextCanvas) gameOverTextCanvas->alpha = canvasStartAlpha;
}

void GameOverAnimation::onEnable() {
    reset();
    startAnimating = true;
}

void GameOverAnimation::onDisable() {
    reset();
}

void GameOverAnimation::update(float dt) {
    if (!startAnimating) return;
    // Each may pass its end value by one step.
    if (gameOverTextCanvas && gameOverTextCanvas->alpha <= canvasEndAlpha)
        gameOverTextCanvas->alpha += dt * canvasAlphaAnimationSpeed;
    if (gameOverText && gameOverText->color.a <= textEndAlpha)
        gameOverText->color.a += dt * textAlphaAnimationSpeed;
}

} // namespace quarro
