// The characters' walk: the one-cell step and its arrival, and the rides on travelling pieces.
#include "play/player.h"

#include "rules/board_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarro {
namespace {

// A float sum of frame steps falls short of a whole cell by a few millionths (at 60 frames a second
// 40 steps of 0.025 leave 4e-7), which would end every step one frame late.
constexpr float arrivalSlack = 1e-4f;

// Board-local forward of a character turned by `degrees` about the vertical axis.
Vec3 forwardOf(float degrees) {
    const float r = degrees * 3.14159265358979f / 180.0f;
    return {std::sin(r), 0, std::cos(r)};
}

// The same, kept for the last few turns asked: a character walks a whole cell, frame after frame,
// turned one way, and boards hold few characters.
Vec3 cachedForwardOf(float degrees) {
    struct Entry {
        float degrees;
        Vec3 forward;
    };
    static thread_local Entry known[4] = {{0, forwardOf(0)}, {90, forwardOf(90)}, {180, forwardOf(180)},
                                          {270, forwardOf(270)}};
    static thread_local unsigned next = 0;
    for (const Entry& e : known)
        if (std::memcmp(&e.degrees, &degrees, sizeof degrees) == 0) return e.forward;
    Entry& e = known[next++ % 4];
    e = {degrees, forwardOf(degrees)};
    return e.forward;
}

int32_t truncated(float v) {
    return static_cast<int32_t>(std::trunc(v));
}

} // namespace

// ---- Walking ----------------------------------------------------------------------------------------

void PlayerBase::walkStep(float dt) {
    if (walking) {
        if (falling)
            stopWalking();
        else
            advance(dt);
        return;
    }
    if ((finished || locked) && !moveQueue.empty()) {
        moveQueue.clear();
        stopCharWalkingAnimation();
        stopWakingAudio();
    }
    if (!falling && !moveQueue.empty() && waitForWalkingMovement <= 0) {
        const Vec3 direction = moveQueue.front();
        moveQueue.erase(moveQueue.begin());
        startWalking(direction);
    }
}

void PlayerBase::startWalking(Vec3 direction) {
    onStepStarting();
    const Vec3 p = object().localPosition;
    pInfo.beforeX = -truncated(p.z);
    pInfo.beforeY = truncated(p.x);
    turnPlayer(direction);
    difference = 1;
    walking = true;
    startCharWalkingAnimation();
    if (walkAudio && !walkAudio->isPlaying() && soundOn()) walkAudio->play();
}

void PlayerBase::advance(float dt) {
    if (waitForWalkingMovement > 0) {
        waitForWalkingMovement = std::max(0.0f, waitForWalkingMovement - dt);
        return;
    }
    GameObject& self = object();
    difference -= dt * walkSpeed;
    self.localPosition += cachedForwardOf(self.localEuler.y) * (dt * walkSpeed);
    setExactPosition();
    if (difference <= arrivalSlack) {
        self.localPosition = roundIt(self.localPosition);
        stopWalking();
    }
}

void PlayerBase::stopWalking() {
    walking = false;
    if (gameScript) gameScript->breakCube(pInfo);
    setExactPosition();
    if (gameScript) gameScript->checkGameStatus(pInfo);
    if (moveQueue.empty()) {
        stopCharWalkingAnimation();
        stopWakingAudio();
    }
    waitingTotal = 0;
    onStepEnded();
}

void PlayerBase::turnPlayer(Vec3 direction) {
    if (std::optional<float> angle = facingAngle(direction)) object().localEuler = {0, *angle, 0};
}

void PlayerBase::setExactPosition() {
    const Vec3 p = object().localPosition;
    pInfo.x = -roundToEven(p.z);
    pInfo.y = roundToEven(p.x);
}

Vec3 PlayerBase::roundIt(Vec3 v) {
    return {static_cast<float>(roundToEven(v.x)), 0.5f, static_cast<float>(roundToEven(v.z))};
}

// ---- Riding and transfer ----------------------------------------------------------------------------

void PlayerBase::startCubeMoving(const CubeSourceList& destinations) {
    playerMovingOnCube = true;
    lastPosition = object().localPosition;
    cubeMoveDestinationList.insert(cubeMoveDestinationList.end(), destinations.begin(), destinations.end());
    if (!cubeMoveDestinationList.empty()) {
        cubeMoveCurrentDestination = cubeMoveDestinationList.front();
        cubeMoveDestinationList.erase(cubeMoveDestinationList.begin());
    }
}

void PlayerBase::rideStep(float dt) {
    // Steps queued during the ride wait for its end; left in the queue they would be walked off
    // the moving piece, and copied every frame they would be walked many times over.
    temporaryMoveQueue.insert(temporaryMoveQueue.end(), moveQueue.begin(), moveQueue.end());
    moveQueue.clear();
    // The rules see every cell the character is carried over.
    stopWalking();
    if (!cubeMoveCurrentDestination || cubeMoveCurrentDestination->position == noPosition) {
        stopCubeMoving();
        return;
    }
    GameObject& self = object();
    const Vec3 waypoint = cubeMoveCurrentDestination->position;
    const Vec3 target{waypoint.x, self.localPosition.y, waypoint.z};
    const float d = distance(self.localPosition, target);
    if (d > 0.5f) lastPosition = self.localPosition;
    self.localPosition += (target - lastPosition) * (dt * cubeMoveSpeed);
    setExactPosition();
    if (d > rideWaypointReachedDistance()) return;
    if (!cubeMoveDestinationList.empty()) {
        cubeMoveCurrentDestination = cubeMoveDestinationList.front();
        cubeMoveDestinationList.erase(cubeMoveDestinationList.begin());
        return;
    }
    stopCubeMoving();
    moveQueue.insert(moveQueue.end(), temporaryMoveQueue.begin(), temporaryMoveQueue.end());
    temporaryMoveQueue.clear();
}

void PlayerBase::stopCubeMoving() {
    playerMovingOnCube = false;
    cubeMoveDestinationList.clear();
    // The record is the piece's too: the rider, a frame ahead of its piece, often reaches the last
    // waypoint first, and marking it "nowhere" would send the piece after it for ever, holding every
    // character. Only the piece ends a waypoint; the rider just lets go of it.
    cubeMoveCurrentDestination.reset();
    object().localPosition = roundIt(object().localPosition);
}

void PlayerBase::moveToTransferDestination(Vec3 dest) {
    const Vec3 p = object().localPosition;
    pInfo.beforeX = -truncated(p.z);
    pInfo.beforeY = truncated(p.x);
    object().localPosition = dest;
    pInfo.x = -truncated(dest.z);
    pInfo.y = truncated(dest.x);
}

} // namespace quarro
