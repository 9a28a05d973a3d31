// Calm presentation for players who get dizzy: the decorative motion of a scene stopped or started again.
#pragma once

namespace quarro {

class Scene;

// Drifting stars, falling rain, glimmering locks, lightning flashes and the shake of a refused press stop (or
// start again), and the intro overlay's fades run twice as fast (or at their usual pace). The game plays
// the same either way.
void applyReducedMotion(Scene& scene, bool reduced);

} // namespace quarro
