// Zode's wake-up: one frame shown at a time every `step` seconds, the last one held, then the credits.
#include "presentation/zode_wake_up.h"

#include "engine/scene.h"
#include "presentation/game_scene_cues.h"

namespace quarro {

namespace {
// Plays a list of objects as film frames by showing one and hiding the rest, then waits on the
// last frame before asking the GameScript to start the credits. A start is accepted only while the
// first frame is shown, so setZodeWakeupFirst or the scene has to show it beforehand. From there
// update drives everything, first by totalTime and then by delay, until stopZodeWakeupAnimation
// ends the run.
bool shownFrame(const Handle<GameObject>& o) { return o && o->shown(); }
} // namespace

bool ZodeWakeUp::isfirst() const { return !zodeSprites.empty() && shownFrame(zodeSprites.front()); }
bool ZodeWakeUp::isLast() const { return !zodeSprites.empty() && shownFrame(zodeSprites.back()); }

void ZodeWakeUp::showOnly(size_t frame) {
    for (const auto& o : zodeSprites)
        if (o) o->setShown(false);
    if (frame < zodeSprites.size() && zodeSprites[frame]) zodeSprites[frame]->setShown(true);
}

void ZodeWakeUp::setZodeWakeupFirst() { showOnly(0); }
void ZodeWakeUp::setZodeWakeupLast() {
    if (!zodeSprites.empty()) showOnly(zodeSprites.size() - 1);
}

void ZodeWakeUp::startZodeWakeupAnimation() {
    if (!isfirst()) return;
    isAnimating = true;
    isDelaying = false;
    delay = 1.5f;
    index = 0;
    totalTime = 0;
    if (bear) bear->setTrigger("lookBear");
    if (bearEye) bearEye->setTrigger("openEye");
}

void ZodeWakeUp::stopZodeWakeupAnimation() {
    isAnimating = false;
    if (auto* script = scene().findImplementation<GameSceneCues>().get()) script->startCreditsAnimation();
}

void ZodeWakeUp::update(float dt) {
    if (!isAnimating) return;
    if (isDelaying) {
        delay -= dt;
        if (delay <= 0) stopZodeWakeupAnimation();
        return;
    }
    const int frames = static_cast<int>(zodeSprites.size());
    if (frames == 0) return;
    // Frame n is left once totalTime passes n * step: with a step of 0.05, frame 2 goes after 0.1
    // seconds. One update advances one frame at most, so a long dt doesn't skip any.
    if (totalTime > step * static_cast<float>(index)) {
        if (zodeSprites[static_cast<size_t>(index)]) zodeSprites[static_cast<size_t>(index)]->setShown(false);
        index = (index + 1) % frames;
        if (zodeSprites[static_cast<size_t>(index)]) zodeSprites[static_cast<size_t>(index)]->setShown(true);
        if (index == frames - 1) isDelaying = true;
    }
    totalTime += dt;
}

} // namespace quarro
