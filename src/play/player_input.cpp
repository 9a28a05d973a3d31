// The characters' input: swipes, arrow keys and joystick presses turned into move requests, and their refusals.
#include "play/player.h"

#include "engine/engine.h"
#include "rules/board_rules.h"

#include <cmath>

namespace quarro {
namespace {

Vec3 toVec3(Vec2 v) {
    return {v.x, v.y, 0};
}

Vec3 vectorOf(Direction direction) {
    switch (direction) {
    case Direction::UP: return directions::up;
    case Direction::DOWN: return directions::down;
    case Direction::LEFT: return directions::left;
    case Direction::RIGHT: return directions::right;
    }
    return {};
}

} // namespace

std::optional<float> facingAngle(Vec3 direction) {
    if (direction == directions::up) return 0.0f;
    if (direction == directions::down) return 180.0f;
    if (direction == directions::left) return -90.0f;
    if (direction == directions::right) return 90.0f;
    return std::nullopt;
}

// ---- Input ------------------------------------------------------------------------------------------

void PlayerBase::inputStep() {
    const Input& in = engine().input();
    if (!joystickVisible) {
        if (in.pointerWentDown()) startPosition = toVec3(in.pointerPosition());
        if (in.pointerWentUp() && startPosition != unsetPosition) {
            endPosition = toVec3(in.pointerPosition());
            dir = recognizeDirection();
            if (dir != Vec3{}) {
                inputMove(dir);
                resetMousePositions();
            }
        }
    }
    if (!readsArrowKeys()) return;
    // The arrow keys, and a game controller's d-pad or left stick.
    if (in.leftWentDown()) inputMove(directions::left);
    if (in.rightWentDown()) inputMove(directions::right);
    if (in.upWentDown()) inputMove(directions::up);
    if (in.downWentDown()) inputMove(directions::down);
}

Vec3 swipeDirection(Vec3 start, Vec3 end, float tolerance) {
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    if (!(std::abs(dx) > tolerance && std::abs(dy) > tolerance)) return {};
    // The board's axes run diagonally across the screen in the three-quarter view.
    if (dx < 0) return dy > 0 ? directions::up : directions::left;
    return dy > 0 ? directions::right : directions::down;
}

Vec3 PlayerBase::recognizeDirection() const {
    return swipeDirection(startPosition, endPosition, touchTolerance);
}

void PlayerBase::resetMousePositions() {
    startPosition = unsetPosition;
    endPosition = unsetPosition;
}

void PlayerBase::joystickPress(Direction direction) {
    if (falling || locked || finished || introAnimationWaiting || cubeMoving) return;
    if (joystickRefused(direction)) return;
    movePlayer(vectorOf(direction));
}

bool PlayerBase::refusesStep(Vec3 direction) const {
    if (!moveQueue.empty() || walking) return true;
    if (!gameScript || gameScript->getPlayerCount() < 2) return false;
    const LevelDO& level = gameScript->getLoadedLevel();
    int32_t row = pInfo.x;
    int32_t column = pInfo.y;
    // The cell asked for, before any mirroring.
    if (direction == directions::left) --column;
    else if (direction == directions::right) ++column;
    else if (direction == directions::up) --row;
    else if (direction == directions::down) ++row;
    if (column < 0 || column >= level.width) column = -1;
    if (row < 0 || row >= level.height) row = -1;
    return row >= 0 && column >= 0 && gameScript->playerIntersection(pInfo.playerId, row, column);
}

Vec3 PlayerBase::walkedDirection(Vec3 direction) const {
    return mirror ? -direction : direction;
}

} // namespace quarro
