// The level introduction's states, advanced once per frame, and its skip.
#include "presentation/game_intro_animation.h"

#include "engine/engine.h"
#include "play/game_scene_services.h"
#include "presentation/game_scene_cues.h"

namespace quarro {

namespace {

// Runs the level introduction as a chain of timed states that fade canvas groups and images.
// startAnimation() resets the countdowns and alphas, update() handles the skip and calls step(),
// and step() changes alpha by dt over the state's duration until its countdown runs out. The chain
// pauses in FOREGROUND_WAIT until a press or playGame() starts the last fade, whose end calls
// stopAnimation() to hide the panel and unlock the player.
void addAlpha(const Handle<CanvasGroup>& group, float amount) {
    if (group) group->alpha += amount;
}

void setAlpha(const Handle<CanvasGroup>& group, float alpha) {
    if (group) group->alpha = alpha;
}

} // namespace

GameSceneCues* GameIntroAnimation::gameScript() const {
    return scene().findImplementation<GameSceneCues>().get();
}

void GameIntroAnimation::start() {
    if (!panelTransition) panelTransition = scene().findComponent<SceneTransitions>();
}

void GameIntroAnimation::setForegroundAlpha(float alpha) {
    for (const auto& group : animationObjects)
        setAlpha(group, alpha);
    for (const auto& sprite : animationSpriteObjects)
        if (sprite) sprite->color.a = alpha;
}

void GameIntroAnimation::addForegroundAlpha(float amount) {
    for (const auto& group : animationObjects)
        addAlpha(group, amount);
    for (const auto& sprite : animationSpriteObjects)
        if (sprite) sprite->color.a += amount;
}

void GameIntroAnimation::startAnimation() {
    if (GameSceneCues* script = gameScript()) script->hideGameOverText();
    if (gameIntroPanel) gameIntroPanel->setShown(true);
    isAnimating = true;
    state = AnimationState::BACKGROUND_FADE_IN;
    BACKGROUND_FADE_IN_DURATION_CALC = BACKGROUND_FADE_IN_DURATION;
    FADE_IN_DURATION_CALC = FADE_IN_DURATION;
    WAITING_DURATION_CALC = WAITING_DURATION;
    BACKGROUND_FADE_OUT_DURATION_CALC = BACKGROUND_FADE_OUT_DURATION;
    PLAY_BUTTON_FADE_IN_DURATION_CALC = PLAY_BUTTON_FADE_IN_DURATION;
    FOREGROUND_FADE_OUT_DURATION_CALC = FOREGROUND_FADE_OUT_DURATION;
    if (platform) platform->setShown(false);
    setAlpha(background, 0);
    setAlpha(playGameButton, 0);
    setForegroundAlpha(0);
}

void GameIntroAnimation::update(float dt) {
    const Input& input = engine().input();
    const bool skip = input.pointerWentDown() || input.submitWentDown();
    // The two opening fades cannot be skipped. The press is read before the panel transition check
    // below, so it counts even while the steps are held.
    if (skip && (state == AnimationState::WAITING || state == AnimationState::BACKGROUND_FADE_OUT ||
                 state == AnimationState::PLAY_BUTTON_FADE_IN || state == AnimationState::FOREGROUND_WAIT))
        state = AnimationState::FOREGROUND_FADE_OUT;
    if (!isAnimating) return;
    // No countdown runs during this transition, so the introduction resumes where it stood.
    if (panelTransition && panelTransition->gameToGamePlaying()) return;
    step(dt);
}

void GameIntroAnimation::step(float dt) {
    switch (state) {
    case AnimationState::BACKGROUND_FADE_IN:
        addAlpha(background, dt / BACKGROUND_FADE_IN_DURATION);
        BACKGROUND_FADE_IN_DURATION_CALC -= dt;
        if (BACKGROUND_FADE_IN_DURATION_CALC <= 0) {
            if (GameSceneCues* script = gameScript()) script->playRandomMusic();
            if (platform) platform->setShown(true);
            state = AnimationState::FADE_IN;
        }
        break;
    case AnimationState::FADE_IN:
        addForegroundAlpha(dt / FADE_IN_DURATION);
        FADE_IN_DURATION_CALC -= dt;
        if (FADE_IN_DURATION_CALC <= 0) state = AnimationState::WAITING;
        break;
    case AnimationState::WAITING:
        WAITING_DURATION_CALC -= dt;
        if (WAITING_DURATION_CALC <= 0) state = AnimationState::BACKGROUND_FADE_OUT;
        break;
    case AnimationState::BACKGROUND_FADE_OUT:
        if (background && background->alpha > BACKGROUND_WAIT_ALPHA)
            background->alpha -= dt / BACKGROUND_FADE_OUT_DURATION;
        BACKGROUND_FADE_OUT_DURATION_CALC -= dt;
        if (BACKGROUND_FADE_OUT_DURATION_CALC <= 0) state = AnimationState::PLAY_BUTTON_FADE_IN;
        break;
    case AnimationState::PLAY_BUTTON_FADE_IN:
        addAlpha(playGameButton, dt / PLAY_BUTTON_FADE_IN_DURATION);
        PLAY_BUTTON_FADE_IN_DURATION_CALC -= dt;
        if (PLAY_BUTTON_FADE_IN_DURATION_CALC < 0) state = AnimationState::FOREGROUND_WAIT;
        break;
    case AnimationState::FOREGROUND_WAIT:
        break;
    case AnimationState::FOREGROUND_FADE_OUT: {
        const float d = dt / FOREGROUND_FADE_OUT_DURATION;
        addForegroundAlpha(-d);
        addAlpha(playGameButton, -d);
        addAlpha(background, -d);
        FOREGROUND_FADE_OUT_DURATION_CALC -= dt;
        if (FOREGROUND_FADE_OUT_DURATION_CALC <= 0) stopAnimation();
        break;
    }
    }
}

void GameIntroAnimation::playGame() {
    engine().log().write("Play Game");
    // In other states the call is only logged, so an early or repeated call cannot restart the
    // fade-out.
    if (state == AnimationState::FOREGROUND_WAIT) state = AnimationState::FOREGROUND_FADE_OUT;
}

void GameIntroAnimation::stopAnimation() {
    isAnimating = false;
    if (gameIntroPanel) gameIntroPanel->setShown(false);
    if (GameSceneCues* script = gameScript()) script->unlockPlayerForIntroAnimation();
}

// Sets alphas only; the state, the countdowns and isAnimating stay as they are.
void GameIntroAnimation::showAnimationObjects() {
    setForegroundAlpha(1);
    setAlpha(playGameButton, 1);
    setAlpha(background, 1);
}

} // namespace quarro
