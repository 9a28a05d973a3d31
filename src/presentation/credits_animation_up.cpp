// The rising credits' state machine; each state's exit is written where the state is handled.
#include "presentation/credits_animation_up.h"

#include "engine/scene.h"
#include "presentation/game_scene_cues.h"

namespace quarro {

// Darkens the backdrop partway, carries the texts up through the screen, completes the fade, swaps
// the game panel for the level panel and fades out again. Distances are counted in units and
// turned into pixels only in moveTexts, which shifts texts relative to where they stand. The
// downward and upward moves therefore have to balance for the credits to be replayed.
void CreditsAnimationUp::moveTexts(float units) {
    for (const auto& text : texts)
        if (text)
            if (auto* rect = text->getComponent<RectTransform>()) rect->anchoredPosition.y += units * unitPixels;
}

void CreditsAnimationUp::startAnimation() {
    if (background) background->alpha = 0;
    if (gameCreditsPanel) gameCreditsPanel->setShown(true);
    BG_FADEIN_ALPHA_CALC = 0;
    ALL_FADEOUT_ALPHA_CALC = 1;
    TEXT_DOWN_DISTANCE = 13;
    TEXT_UP_DISTANCE = TEXT_UP_DISTANCE_CALC = 32;
    moveTexts(-TEXT_DOWN_DISTANCE);
    state = BACKGROUND_HALF_FADE_IN;
    if (!gameScript) gameScript = scene().findImplementation<GameSceneCues>();
}

void CreditsAnimationUp::update(float dt) {
    switch (state) {
    case START_WAITING:
        break;
    case BACKGROUND_HALF_FADE_IN:
        BG_FADEIN_ALPHA_CALC += dt / bgFadeInDuration * bgFadeInAlpha;
        if (background) background->alpha = BG_FADEIN_ALPHA_CALC;
        if (BG_FADEIN_ALPHA_CALC >= bgFadeInAlpha) {
            // Hands the reached alpha to the second fade, which adds the remaining 0.3 when
            // bgFadeInAlpha is 0.7.
            BG_FULL_FADEIN_ALPHA_CALC = BG_FADEIN_ALPHA_CALC;
            state = TEXT_UP;
        }
        break;
    case TEXT_UP:
        // The countdown and the texts move by the same amount, so the rise ends after about 32
        // units, or 32 seconds at speed 1.
        TEXT_UP_DISTANCE_CALC -= dt * textUpSpeed;
        moveTexts(dt * textUpSpeed);
        if (TEXT_UP_DISTANCE_CALC <= 0) {
            state = BACKGROUND_FADE_IN;
            // Hidden before they are moved back, so the jump is not seen; they are shown again
            // once the credits panel is hidden.
            for (const auto& text : texts)
                if (text) text->setShown(false);
            // 13 down, 32 up and now 19 down brings the texts back to about where they were
            // placed, ready for the next start.
            moveTexts(-(TEXT_UP_DISTANCE - TEXT_DOWN_DISTANCE));
        }
        break;
    case BACKGROUND_FADE_IN:
        BG_FULL_FADEIN_ALPHA_CALC += dt / bgFullFadeInDuration * (1 - bgFadeInAlpha);
        if (background) background->alpha = BG_FULL_FADEIN_ALPHA_CALC;
        if (BG_FULL_FADEIN_ALPHA_CALC >= 1) {
            state = BACKGROUND_FADE_OUT;
            if (gameBlock) gameBlock->color.a = 1;
            if (gamePanel) gamePanel->setShown(false);
            if (levelBlock) levelBlock->color.a = 0;
            if (levelPanel) levelPanel->setShown(true);
            if (gameScript) {
                // The finished board goes with the game panel.
                gameScript->goLevelPanel();
                gameScript->setLevelBackgroundToLastLevel();
                gameScript->playGirisMusic();
            }
        }
        break;
    case BACKGROUND_FADE_OUT:
        ALL_FADEOUT_ALPHA_CALC -= dt / allFadeOutDuration;
        if (background) background->alpha = ALL_FADEOUT_ALPHA_CALC;
        if (ALL_FADEOUT_ALPHA_CALC <= 0) {
            state = START_WAITING;
            if (gameCreditsPanel) gameCreditsPanel->setShown(false);
            for (const auto& text : texts)
                if (text) text->setShown(true);
        }
        break;
    }
}

} // namespace quarro
