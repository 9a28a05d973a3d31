// The first-fall ghost: Vessa's double walks one cell over the edge, stands in her falling pose, and sinks.
#include "play/player.h"

#include "engine/scene.h"
#include "rules/board_rules.h"

namespace quarro {

// Moves a ghost along `direction` until `difference`, the distance still to walk, is used up, then
// switches it to falling. After the delay, update sinks it and finally destroys its own object.
void PlayerFallTutorial::startWalking() {
    if (std::optional<float> angle = facingAngle(direction)) object().localEuler = {0, *angle, 0};
    walking = true;
    if (playerAnim) playerAnim->setTrigger(ANIM_KEY_WALK);
}

void PlayerFallTutorial::stopWalking() {
    walking = false;
    if (playerAnim) playerAnim->setTrigger(ANIM_KEY_STOP);
    falling = true;
    if (playerAnim) playerAnim->setTrigger(ANIM_KEY_FALLING);
}

void PlayerFallTutorial::update(float dt) {
    if (walking) {
        difference -= dt * walkSpeed;
        object().localPosition = object().localPosition + direction * (dt * walkSpeed);
        if (difference <= 0) {
            // The last step can overshoot the cell, so the position is rounded before the fall
            // begins.
            object().localPosition = PlayerBase::roundIt(object().localPosition);
            stopWalking();
        }
    }
    if (!falling) return;
    if (fallDelayTotal >= fallDelay) {
        const Vec3 p = object().worldPosition();
        const Vec3 bottom{p.x, -50, p.z};
        // Each frame covers a share of the remaining way to -50: at fallSpeed 100 and dt 0.02, f
        // is 0.02, one unit down from y = 0. A stopFallPosition below -50 would never be met.
        const float f = clamp01(fallSpeed * 0.01f * dt);
        object().setWorldPosition(p + (bottom - p) * f);
        if (object().worldPosition().y <= stopFallPosition) {
            falling = false;
            if (gameScript) gameScript->playersFalling.clear();
            scene().destroy(&object());
            return;
        }
    }
    fallDelayTotal += dt;
}

} // namespace quarro
