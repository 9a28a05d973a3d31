// The engine's frame loop.
#include "engine/engine.h"

#include <algorithm>
#include <cmath>

namespace quarro {

// Scales the interface to the screen and runs one frame over the active and the persistent scene.
// step advances the clocks first, then routes the interface, runs starts before updates, then the
// scheduled work that is due, and removes destroyed objects last.
float Screen::uiScale() const {
    const float shorter = static_cast<float>(std::min(width, height));
    const float referenceShorter = std::min(referenceWidth, referenceHeight);
    // A 1280 by 720 screen against 1920 by 1080 gives 720 / 1080, about 0.67.
    const float s = referenceShorter > 0 ? shorter / referenceShorter : 0;
    return s > 0 ? s : 1.0f;
}

Engine::Engine(Resources resources)
    : resources_(std::move(resources)), persistent_(std::make_unique<Scene>(*this, "persistent")),
      scenes_(*this) {}

Engine::~Engine() = default;

void Engine::keepAcrossScenes(GameObject& root) {
    if (&root.scene() != persistent_.get()) root.scene().moveTreeTo(root, *persistent_);
}

void Engine::step(float dt) {
    dt = std::max(0.0f, dt);
    time_.unscaledDeltaTime = dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += dt;
    ++time_.frameCount;
    scheduler_.setNow(time_.time);

    ui_.route(*this);

    Scene* scene = activeScene();
    if (scene) scene->runStarts();
    persistent_->runStarts();
    if (scene) scene->runUpdates(time_.deltaTime);
    persistent_->runUpdates(time_.deltaTime);

    scheduler_.runDue(time_.time);

    if (scene) scene->removeDestroyed();
    persistent_->removeDestroyed();
    scenes_.endFrame();
    // Cleared last, so that presses set before the step stay readable through the whole frame.
    input_.endFrame();
}

} // namespace quarro
