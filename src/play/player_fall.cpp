// The characters' end: the step into the void and the fall, the kill animation and the fade of a lost level.
#include "play/player.h"

#include "engine/scene.h"
#include "rules/board_rules.h"

#include <cmath>

namespace quarro {
namespace {

// Falling and fading characters drop toward this height.
constexpr float fallHeight = -100;
// Seconds from the kill animation to the return to the level selection.
constexpr float killFadeOutDuration = 3.18f;

} // namespace

// ---- Death and loss ---------------------------------------------------------------------------------

void PlayerBase::die() {
    if (gameScript) {
        gameScript->noteFall(*this);
        gameScript->showGameOverText();
        gameScript->lockOtherPlayers(pInfo.playerId);
    }
    falling = true;
    if (dieAudio && soundOn()) dieAudio->play();
    setTrigger(ANIM_KEY_FALLING);
}

void PlayerBase::sinkToward(float height, float fraction) {
    const Vec3 p = object().worldPosition();
    object().setWorldPosition(lerp(p, Vec3{p.x, height, p.z}, fraction));
}

void PlayerBase::fallStep(float dt) {
    if (fallDelayTotal >= fallDelay) {
        sinkToward(fallHeight, fallSpeed * 0.01f * dt);
        const float height = object().worldPosition().y;
        if (height <= stopFallPosition) {
            falling = false;
            scene().destroy(&object());
        }
        if (height <= restartFallPosition && gameScript) gameScript->gameOverPlayerFalled();
    }
    fallDelayTotal += dt;
    if (walkAudio && walkAudio->isPlaying()) stopWakingAudio();
}

void PlayerBase::playKillAnimation(float delay) {
    if (dieAnimationPlaying) return;
    dieAnimationPlaying = true;
    setTrigger(ANIM_KEY_DIE);
    playerFadeOutDuration = killFadeOutDuration;
    playerFadeOut = true;
    hidePlayerAnim = true;
    hideplayerAnimationDelay = delay;
}

void PlayerBase::hidePlayer(float delay) {
    hideplayerAnimationDelay = delay;
    hidePlayerAnim = true;
}

void PlayerBase::killFadeStep(float dt) {
    if (hideplayerAnimationDelay > 0) {
        hideplayerAnimationDelay -= dt;
        if (hideplayerAnimationDelay <= 0) {
            for (const auto& body : playerRenderers)
                if (body && body->material) body->material->shader = Material::Shader::TransparentDiffuse;
            if (bearRenderer && bearRenderer->material)
                bearRenderer->material->shader = Material::Shader::TransparentDiffuse;
        }
        return;
    }
    if (!fallingFromKillTriggered) {
        setTrigger(ANIM_KEY_FALLING);
        fallingFromKillTriggered = true;
    }
    sinkToward(fallHeight, fallSpeed * 0.01f * dt);
    const float a = std::atan(dt);
    for (const auto& body : playerRenderers) {
        if (!body || !body->material) continue;
        body->material->color.a -= a;
        if (body->material->color.a <= 0) hidePlayerAnim = false;
    }
    if (bearRenderer && bearRenderer->material) bearRenderer->material->color.a -= a;
}

} // namespace quarro
