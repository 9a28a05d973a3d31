// Builders of the game's scenes.
#pragma once

namespace quarro {

class Scene;

// The opening scene: a small board under the three-quarter camera with the game's name.
void buildStartScene(Scene& scene);

} // namespace quarro
