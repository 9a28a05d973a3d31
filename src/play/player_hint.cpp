// The hint ghost: a translucent character that walks one cell in a suggested direction and stands there.
#include "play/player.h"

namespace quarro {

void PlayerHint::update(float dt) {
    if (!walking) return;
    difference -= dt * walkSpeed;
    object().localPosition = object().localPosition + direction * (dt * walkSpeed);
    if (difference <= 0) {
        object().localPosition = roundIt(object().localPosition);
        stopWalking();
    }
}

void PlayerHint::startWalking() {
    turnPlayer(direction);
    walking = true;
    if (playerAnim) playerAnim->setTrigger(ANIM_KEY_WALK);
}

void PlayerHint::stopWalking() {
    walking = false;
    if (playerAnim) playerAnim->setTrigger(ANIM_KEY_STOP);
}

void PlayerHint::turnPlayer(Vec3 dir) {
    if (std::optional<float> angle = facingAngle(dir)) object().localEuler = {0, *angle, 0};
}

} // namespace quarro
