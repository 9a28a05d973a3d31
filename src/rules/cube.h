// The piece behaviour's state: what every piece on the board holds, in the game and the tutorial scene.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio.h"
#include "engine/effects.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"
#include "level/cube_info.h"

namespace quarro {

// Fields shared by the game scene's and the tutorial scene's piece; the templates fill the
// objects, effects and materials, the board builder fills `cubeInfo`.
class CubeBase : public Component {
public:
    Handle<ParticleEffect> bornParticle;
    Handle<ParticleEffect> killParticle;
    Handle<ParticleEffect> doubleCubeChangeParticle;
    Handle<ParticleEffect> transportEnterParticle;
    Handle<ParticleEffect> transportExitParticle;
    // Lives on its own object, which is shown only while the lock holds a character.
    Handle<ParticleEffect> playerLockParticle;
    Handle<ParticleEffect> finishParticle;
    Handle<GameObject> tutorialArrow;

    CubeInfo cubeInfo;
    bool falling = false;
    float speed = 0.1f;
    float fadeOutAnimationDuration = 1;
    float stopFallPosition = -50;
    bool isDied = false;
    bool introAnimationWaiting = true;
    bool killing = false;
    float killingDiff = 1;
    float upDelay = 0;
    float killingDelay = 0;
    float killDelayRangeMax = 1;
    float killingSpeed = 0.35f;
    Handle<GameObject> lifeTimeObject;

    // The material whose colour and alpha the behaviour changes; taken from `bodyRenderer` at start-up.
    std::shared_ptr<Material> cubeMaterialRenderer;
    bool cubeHideAnim = false;
    // The piece's sound; taken from `pieceSound` at start-up for the kinds that make one.
    Handle<AudioSource> cubeAudio;
    bool moving = false;
    bool cubeSourceMoved = false;
    float moveSpeed = 2;
    Vec3 lastPosition{};
    bool paused = false;
    bool isFlashing = false;
    bool flashRoute = true;
    float flashSpeed = 1;
    float defaultColorGB = 1;
    // The look a double piece takes on its first arrival.
    std::shared_ptr<Material> originalMaterial;

    // Template wiring. The body's material is white so that a flash can tint it and "unflash" can
    // restore it by setting white again; the piece's colour lives in the material's texture.
    Handle<MeshRenderer> bodyRenderer;
    Handle<AudioSource> pieceSound;
    // The symbol on the top face; each has a material of its own, so that it can fade and turn
    // transparent together with the body.
    std::vector<Handle<MeshRenderer>> symbolRenderers;
};

class Cube : public CubeBase {
public:
    // Arrow over a record piece, shown while a character stands on a repeat-B piece.
    Handle<GameObject> rbArrow;
    Handle<ParticleEffect> iceParticle;
    Handle<ParticleEffect> reverseParticle;
    Handle<ParticleEffect> slideParticle;
};

class CubeTutorial : public CubeBase {
public:
    Handle<GameObject> hintShowArrow;
};

} // namespace quarro
