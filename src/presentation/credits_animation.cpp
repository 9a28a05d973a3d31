// The step-by-step credits' state machine; each state's exit is written where the state is handled.
#include "presentation/credits_animation.h"

#include "engine/engine.h"
#include "engine/input.h"
#include "presentation/zode_wake_up.h"

namespace quarro {

// Runs the credits as a chain of timed fades, one state per update, each adding dt over its
// duration to its own alpha counter. startAnimation resets the counters and enters the chain; it
// then rests in WAITING until a press, a submit or the button starts the full fade. At full
// backdrop the game panel is swapped for the level panel, and everything fades out together.
void CreditsAnimation::setAll(float alpha) {
    if (logo) logo->color.a = alpha;
    if (background) background->alpha = alpha;
    if (goLevelButton) goLevelButton->color.a = alpha;
    for (const auto& text : texts)
        if (text) text->alpha = alpha;
}

void CreditsAnimation::startAnimation() {
    setAll(0);
    if (gameCreditsPanel) gameCreditsPanel->setShown(true);
    textIndex = 0;
    ALL_FADEOUT_ALPHA_CALC = 1;
    BG_FADEIN_ALPHA_CALC = LOGO_FADEIN_ALPHA_CALC = TEXT_FADEIN_ALPHA_CALC = BUTTON_FADEIN_ALPHA_CALC =
        BG_FULL_FADEIN_ALPHA_CALC = 0;
    state = BACKGROUND_HALF_FADE_IN;
}

void CreditsAnimation::clickGoToLevelButton() {
    if (state != START_WAITING) state = BACKGROUND_FULL_FADE_IN;
}

void CreditsAnimation::update(float dt) {
    const Input& input = engine().input();
    // Tested before the switch, so the full fade takes its first step in the same frame as the
    // press.
    if (state == WAITING && (input.pointerWentDown() || input.submitWentDown())) state = BACKGROUND_FULL_FADE_IN;
    switch (state) {
    case START_WAITING:
    case WAITING:
        break;
    case BACKGROUND_HALF_FADE_IN:
        // Scaled by the target alpha, so reaching 0.7 takes the whole bgFadeInDuration.
        BG_FADEIN_ALPHA_CALC += dt / bgFadeInDuration * bgFadeInAlpha;
        if (background) background->alpha = BG_FADEIN_ALPHA_CALC;
        if (BG_FADEIN_ALPHA_CALC >= bgFadeInAlpha) {
            // The full fade continues from this value, so the backdrop does not jump.
            BG_FULL_FADEIN_ALPHA_CALC = BG_FADEIN_ALPHA_CALC;
            state = LOGO_FADE_IN;
        }
        break;
    case LOGO_FADE_IN:
        LOGO_FADEIN_ALPHA_CALC += dt / logoFadeInDuration;
        if (logo) logo->color.a = LOGO_FADEIN_ALPHA_CALC;
        if (LOGO_FADEIN_ALPHA_CALC >= 1) state = TEXT_FADE_IN;
        break;
    case TEXT_FADE_IN:
        // Also covers an empty list, which goes straight to the button.
        if (textIndex >= texts.size()) {
            state = BUTTON_FADE_IN;
            break;
        }
        TEXT_FADEIN_ALPHA_CALC += dt / textFadeInDuration;
        // An empty handle still takes up its turn's duration. The counter may pass 1, so only the
        // applied alpha is capped.
        if (texts[textIndex]) texts[textIndex]->alpha = std::min(TEXT_FADEIN_ALPHA_CALC, 1.0f);
        if (TEXT_FADEIN_ALPHA_CALC >= 1) {
            TEXT_FADEIN_ALPHA_CALC = 0;
            ++textIndex;
        }
        break;
    case BUTTON_FADE_IN:
        BUTTON_FADEIN_ALPHA_CALC += dt / buttonFadeInDuration;
        if (goLevelButton) goLevelButton->color.a = BUTTON_FADEIN_ALPHA_CALC;
        if (BUTTON_FADEIN_ALPHA_CALC >= 1) state = WAITING;
        break;
    case BACKGROUND_FULL_FADE_IN:
        // Covers just the rest of the way: from 0.7, the remaining 0.3 is spread over
        // bgFullFadeInDuration.
        BG_FULL_FADEIN_ALPHA_CALC += dt / bgFullFadeInDuration * (1 - bgFadeInAlpha);
        if (background) background->alpha = BG_FULL_FADEIN_ALPHA_CALC;
        if (BG_FULL_FADEIN_ALPHA_CALC >= 1) {
            // The panels change places only now, with the backdrop at full alpha, so the swap
            // happens behind it.
            state = ALL_FADE_OUT;
            if (gameBlock) gameBlock->color.a = 1;
            if (gamePanel) gamePanel->setShown(false);
            if (levelBlock) levelBlock->color.a = 0;
            if (levelPanel) levelPanel->setShown(true);
            if (auto* wake = scene().findComponent<ZodeWakeUp>()) wake->setZodeWakeupFirst();
        }
        break;
    case ALL_FADE_OUT:
        ALL_FADEOUT_ALPHA_CALC -= dt / allFadeOutDuration;
        setAll(ALL_FADEOUT_ALPHA_CALC);
        if (ALL_FADEOUT_ALPHA_CALC <= 0) {
            state = START_WAITING;
            if (gameCreditsPanel) gameCreditsPanel->setShown(false);
            // The last step can take alpha below 0; this leaves it at exactly 0.
            setAll(0);
        }
        break;
    }
}

} // namespace quarro
