// The piece behaviour: blows, the fades, the journey between waypoints, effects, crumbling and the flash.
#include "rules/cube.h"

#include "engine/engine.h"
#include "engine/scene.h"
#include "rules/board_rules.h"

#include <algorithm>

namespace quarro {
namespace {

// Broken and crumbling pieces sink toward this height while they fade.
constexpr float sinkHeight = -30;

} // namespace

// Null is an answer too: `rulesKnown_` is set either way, and `awake` then skips its search of the
// scene.
void CubeBase::useRules(BoardRules* rules) {
    rules_ = rules;
    rulesKnown_ = true;
}

void CubeBase::awake() {
    if (!rulesKnown_) rules_ = scene().findComponent<BoardRules>();
    // The material is shared with the renderer, not copied, so colour and alpha changes made
    // through this pointer show on the body.
    if (bodyRenderer) cubeMaterialRenderer = bodyRenderer->material;
    // The piece's code picks the sound, so `cubeInfo` has to be filled before the piece wakes.
    if (takesSound(cubeInfo.cubeCode)) cubeAudio = pieceSound;
}

void CubeBase::update(float dt) {
    if (paused) return;
    if (!busy()) {
        // Nothing to do until a blow, a fade, a journey, a flash, the crumbling or a board state
        // calls on the piece, and each of those wakes it.
        rest();
        return;
    }
    if (falling) breakFadeStep(dt, true);
    if (isFlashing) flashStep(dt);
    if (killing) killStep(dt);
    if (cubeHideAnim) breakFadeStep(dt, false);
    // A piece that has vanished this frame travels no further and reports nothing more.
    if (gone_ || falling || killing || !moving) return;
    travelStep(dt);
}

// ---- Fades -------------------------------------------------------------------------------------

void CubeBase::sink(float f) {
    const Vec3 p = parentFrame_.worldPosition(object());
    parentFrame_.setWorldPositionAsRead(object(), lerp(p, Vec3{p.x, sinkHeight, p.z}, f));
}

bool CubeBase::fade(float amount) {
    // Without a material there is no alpha to run down, so the fade counts as finished at once and
    // the piece can still vanish.
    if (!cubeMaterialRenderer) return true;
    cubeMaterialRenderer->color.a -= amount;
    // The symbol on the top face fades with the body, so the piece leaves as one.
    for (const auto& symbol : symbolRenderers)
        if (symbol && symbol->material) symbol->material->color.a = cubeMaterialRenderer->color.a;
    return cubeMaterialRenderer->color.a <= 0;
}

void CubeBase::makeTransparent() {
    if (cubeMaterialRenderer) cubeMaterialRenderer->shader = Material::Shader::TransparentDiffuse;
    for (const auto& symbol : symbolRenderers)
        if (symbol && symbol->material) symbol->material->shader = Material::Shader::TransparentDiffuse;
}

void CubeBase::vanish() {
    // The flags are cleared because `update` tests them one after another: a piece that vanishes
    // in its falling step must not go through the kill or hide step in the same frame.
    cubeHideAnim = false;
    falling = false;
    killing = false;
    gone_ = true;
    if (rules() && rules()->keepsVanishedPieces)
        object().setShown(false);
    else
        scene().destroy(&object());
}

void CubeBase::breakFadeStep(float dt, bool sinking) {
    if (sinking) sink(speed * dt);
    // The amount is a share of full alpha, so a piece that starts at alpha 1 takes
    // `fadeOutAnimationDuration` seconds to fade, whatever the frame rate.
    if (fade(dt / fadeOutAnimationDuration)) vanish();
}

void CubeBase::killStep(float dt) {
    if (killingDelay > 0) {
        killingDelay -= dt;
        // The shader changes in the frame the delay runs out, and sinking and fading begin with
        // the next one.
        if (killingDelay <= 0) makeTransparent();
        return;
    }
    sink(killingSpeed * dt);
    if (fade(dt / fadeOutAnimationDuration)) vanish();
}

void CubeBase::hideCude() {
    makeTransparent();
    cubeHideAnim = true;
    wake();
}

// ---- Hint flash --------------------------------------------------------------------------------

void CubeBase::flashStep(float dt) {
    // Only green and blue move while red stays, which takes white to red and back. At `flashSpeed`
    // 1 each direction lasts one second.
    defaultColorGB += flashRoute ? -dt * flashSpeed : dt * flashSpeed;
    if (cubeMaterialRenderer) {
        Color& c = cubeMaterialRenderer->color;
        c = Color{c.r, defaultColorGB, defaultColorGB, c.a};
    }
    // Overshoot is cut back to the limit as the direction turns, so the value does not drift out
    // of 0 to 1 over many pulses.
    if (flashRoute && defaultColorGB <= 0) {
        flashRoute = false;
        defaultColorGB = 0;
    } else if (!flashRoute && defaultColorGB >= 1) {
        flashRoute = true;
        defaultColorGB = 1;
    }
}

void CubeBase::flashCube() {
    defaultColorGB = 1;
    isFlashing = true;
    wake();
    flashRoute = true;
}

void CubeBase::unflashCube() {
    isFlashing = false;
    if (cubeMaterialRenderer) cubeMaterialRenderer->color = Color{1, 1, 1, 1};
}

// ---- Journey -----------------------------------------------------------------------------------

void CubeBase::travelStep(float dt) {
    if (!currentDestination) return;
    GameObject& self = object();
    // Measured once, before the piece moves. The checks below all use this value, even after the
    // waypoint has changed.
    const float d = distance(currentDestination->position, self.localPosition);
    // The step is proportional to the distance from `lastPosition` to the waypoint. Beyond 0.5
    // that point follows the piece, which therefore slows down; within 0.5 it stays put, so the
    // speed holds steady and the piece arrives instead of creeping closer for ever. With 4 units
    // to go, `moveSpeed` 2 and a `dt` of 0.01, the step is 0.08.
    if (d > 0.5f) lastPosition = self.localPosition;
    // In board axes: a piece turned to its route would otherwise be pushed sideways past its
    // waypoint and never reach it, holding every character for ever.
    self.localPosition += (currentDestination->position - lastPosition) * (dt * moveSpeed);
    if (d <= waypointReachedDistance()) {
        if (!destinationList.empty()) {
            currentDestination = destinationList.front();
            destinationList.erase(destinationList.begin());
            cubeSourceMoved = false;
        } else {
            stopMoving();
        }
    }
    // The piece may spend several frames this close, and `cubeSourceMoved` lets only one report
    // through for each waypoint.
    if (d <= 0.2f && !cubeSourceMoved) {
        if (BoardRules* controller = rules())
            controller->moveBoxFromSource(SourceDestionationId(cubeInfo.cubeId, currentDestination->cubeId));
        cubeSourceMoved = true;
    }
}

void CubeBase::startMoving(const CubeSourceList& destinations) {
    moving = true;
    wake();
    cubeSourceMoved = false;
    if (BoardRules* controller = rules()) controller->addCubeMoving(cubeInfo.cubeId);
    lastPosition = object().localPosition;
    destinationList.insert(destinationList.end(), destinations.begin(), destinations.end());
    if (!destinationList.empty()) {
        currentDestination = destinationList.front();
        destinationList.erase(destinationList.begin());
    }
}

void CubeBase::stopMoving() {
    moving = false;
    if (BoardRules* controller = rules()) controller->removeCubeMoving(cubeInfo.cubeId);
    destinationList.clear();
    // The record is shared with a rider heading for it: this ends its ride too.
    if (currentDestination) currentDestination->position = noPosition;
    // The journey ends a little short of the waypoint, for example at 2.95. Rounding puts the
    // piece on 3, which exact position comparisons such as `getPLayerOnCube` depend on.
    object().localPosition = roundIt(object().localPosition);
}

Vec3 CubeBase::roundIt(Vec3 vec) {
    // Halves go to the even side: 2.5 becomes 2 and 3.5 becomes 4.
    return {static_cast<float>(roundToEven(vec.x)), static_cast<float>(roundToEven(vec.y)),
            static_cast<float>(roundToEven(vec.z))};
}

// ---- Blows -------------------------------------------------------------------------------------

void CubeBase::breakCube(int32_t health) {
    if (health < cubeInfo.health) {
        cubeInfo.health -= health;
        return;
    }
    makeTransparent();
    // Without this report a piece broken on its journey would hold the characters still for ever.
    if (moving)
        if (BoardRules* controller = rules()) controller->removeCubeMoving(cubeInfo.cubeId);
    isDied = true;
    falling = true;
    wake();
    cubeInfo.health = 0;
    if (cubeInfo.cubeCode == "l") stopLockAnimation();
}

// ---- Effects -----------------------------------------------------------------------------------

void CubeBase::activate() {
    object().setShown(true);
    if (bornParticle) bornParticle->play();
}

void CubeBase::playLockAnimation() {
    if (!playerLockParticle) return;
    // The effect's object is hidden while no lock is held, so it is shown before the effect plays.
    playerLockParticle->object().setShown(true);
    playerLockParticle->play();
}

void CubeBase::stopLockAnimation() {
    if (!playerLockParticle) return;
    playerLockParticle->object().setShown(false);
    playerLockParticle->stop();
}

void CubeBase::changeDoubleCubeMaterial() {
    // The effect depends on the health that is left, but the new look below is applied whatever
    // the health.
    if (cubeInfo.health >= 2 && doubleCubeChangeParticle) doubleCubeChangeParticle->play();
    if (!originalMaterial || !bodyRenderer) return;
    // A copy of its own, as every piece's material is: fades and flashes must not reach the template's.
    bodyRenderer->material = std::make_shared<Material>(*originalMaterial);
    // The body now draws a different material, so this pointer must follow it; otherwise later
    // fades and flashes would change the old one and not show.
    cubeMaterialRenderer = bodyRenderer->material;
}

void CubeBase::showArrow() {
    if (tutorialArrow) tutorialArrow->setShown(true);
}

void CubeBase::hideArrow() {
    if (tutorialArrow) tutorialArrow->setShown(false);
}

void CubeBase::killPlayer() {
    killingDelay = engine().random().range(0.0f, killDelayRangeMax);
    killing = true;
    wake();
    if (BoardRules* controller = rules()) {
        controller->killPlayerAnimation(killDelayRangeMax + killingDiff + fadeOutAnimationDuration);
        controller->playOlumYukariSound();
    }
}

// ---- The two scenes ------------------------------------------------------------------------------

bool Cube::takesSound(std::string_view code) const {
    static constexpr std::string_view kinds[] = {"t", "b", "d", "rm", "n", "l", "i", "s", "mr", "mt"};
    return std::find(std::begin(kinds), std::end(kinds), code) != std::end(kinds);
}

bool CubeTutorial::takesSound(std::string_view code) const {
    // Unlike the game scene's list, this one leaves out "i", "s", "mr" and "mt", so `awake`
    // assigns those pieces no sound in the tutorial.
    static constexpr std::string_view kinds[] = {"t", "b", "d", "rm", "n", "l"};
    return std::find(std::begin(kinds), std::end(kinds), code) != std::end(kinds);
}

} // namespace quarro
