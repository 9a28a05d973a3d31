// The piece behaviour of both play scenes: blows, fades, travel, crumbling, effects and the hint flash.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/effects.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"
#include "level/cube_info.h"
#include "rules/cube_source.h"
#include "rules/cube_state.h"

namespace quarro {

class BoardRules;

// The behaviour shared by the game scene's and the tutorial scene's piece; the templates fill the
// objects, effects and materials, the board builder fills `cubeInfo`. The rules decide; a piece
// carries the decision out frame by frame. Its reports go to the scene's `BoardRules`, found once;
// a piece without one still breaks, fades and travels, and reports to nobody.
class CubeBase : public Component, public CubeState {
public:
    // A board that knows its rules (or that it has none, as the preview) names them before the piece
    // wakes, so the piece does not search the whole scene for them; a board of thousands of pieces
    // would search once per piece.
    void useRules(BoardRules* rules);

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
    // What the piece is doing (`CubeState`, the base above) lives apart from its settings and
    // wiring here, so that a board state copies it whole.
    float speed = 0.1f;
    float fadeOutAnimationDuration = 1;
    float stopFallPosition = -50;
    bool introAnimationWaiting = true;
    float killingDiff = 1;
    float upDelay = 0;
    float killDelayRangeMax = 1;
    float killingSpeed = 0.35f;
    Handle<GameObject> lifeTimeObject;

    // The material whose colour and alpha the behaviour changes; taken from `bodyRenderer` at start-up.
    std::shared_ptr<Material> cubeMaterialRenderer;
    // The piece's sound; taken from `pieceSound` at start-up for the kinds that make one.
    Handle<AudioSource> cubeAudio;
    float moveSpeed = 2;
    // Waypoints still to come, and the one being approached; the records are shared with a rider,
    // so a board state keeps them apart from `CubeState` and shares them again when it is put back.
    CubeSourceList destinationList;
    std::shared_ptr<CubeSource> currentDestination;
    bool paused = false;
    float flashSpeed = 1;
    // The look a double piece takes on its first arrival.
    std::shared_ptr<Material> originalMaterial;

    // Template wiring. The body's material is white so that a flash can tint it and "unflash" can
    // restore it by setting white again; the piece's colour lives in the material's texture.
    Handle<MeshRenderer> bodyRenderer;
    Handle<AudioSource> pieceSound;
    // The symbol on the top face; each has a material of its own, so that it can fade and turn
    // transparent together with the body.
    std::vector<Handle<MeshRenderer>> symbolRenderers;

    void awake() override;
    void update(float dt) override;

    // Shows a hidden piece with its birth effect.
    void activate();
    // A blow of strength `health`: a weaker blow only lowers the piece's health, any other breaks it.
    void breakCube(int32_t health);
    // The double piece's look after its first arrival.
    void changeDoubleCubeMaterial();
    // The level is lost: after a random delay the piece sinks and fades away.
    void killPlayer();
    void playLockAnimation();
    void stopLockAnimation();
    // Fades the piece out where it stands and destroys it.
    void hideCude();
    void showArrow();
    void hideArrow();
    void startMoving(const CubeSourceList& destinations);
    void stopMoving();
    // Each component to the nearest whole number, an exact half to the even neighbour.
    static Vec3 roundIt(Vec3 vec);
    // Hint flash: the piece pulses from white to red and back until `unflashCube`.
    void flashCube();
    void unflashCube();
    // Faded out after breaking or crumbling: destroyed, or hidden when the board keeps vanished pieces.
    bool vanished() const { return gone_; }
    // The arrow over a record piece of the game scene's pieces; nothing for the others.
    virtual const Handle<GameObject>* recordArrow() const { return nullptr; }
    // Whether the frames have something to do for the piece: a blow, a fade, a journey, a flash or
    // the crumbling under way.
    bool busy() const { return !gone_ && (falling || isFlashing || killing || cubeHideAnim || moving); }

protected:
    // Where the game and the tutorial piece differ.
    // The kinds that take their sound source at start-up.
    virtual bool takesSound(std::string_view code) const = 0;
    // How near a travelling piece must come to a waypoint to count it as reached.
    virtual float waypointReachedDistance() const = 0;

private:
    void breakFadeStep(float dt, bool sinking);
    void flashStep(float dt);
    void killStep(float dt);
    void travelStep(float dt);
    // Moves the world position toward (x, -30, z) by the fraction `f` of the remaining way.
    void sink(float f);
    // Lowers the alpha of the body and the symbol; true once the body's alpha is at or below 0.
    bool fade(float amount);
    void makeTransparent();
    // Clears the running fades and destroys the piece object.
    void vanish();
    BoardRules* rules() const { return rules_.get(); }

    // A board state can bring a vanished piece back, and wakes every piece it puts back.
    friend class BoardState;
    Handle<BoardRules> rules_;
    bool rulesKnown_ = false;
    // The board under a sinking piece, which stands still while the piece sinks.
    ParentFrame parentFrame_;
    bool gone_ = false;
};

class Cube : public CubeBase {
public:
    // Arrow over a record piece, shown while a character stands on a repeat-B piece.
    Handle<GameObject> rbArrow;
    Handle<ParticleEffect> iceParticle;
    Handle<ParticleEffect> reverseParticle;
    Handle<ParticleEffect> slideParticle;
    const Handle<GameObject>* recordArrow() const override { return &rbArrow; }

protected:
    bool takesSound(std::string_view code) const override;
    float waypointReachedDistance() const override { return 0.1f; }
};

class CubeTutorial : public CubeBase {
public:
    // Set by the template; the behaviour does not use it.
    Handle<GameObject> hintShowArrow;

protected:
    bool takesSound(std::string_view code) const override;
    float waypointReachedDistance() const override { return 0.02f; }
};

} // namespace quarro
