// Builders of the game's scenes.
#pragma once

#include <cstdint>
#include <string>

namespace quarro {

class Scene;
class SettingsStore;

// The opening scene: a small board under the three-quarter camera with the game's name.
// Its music follows the stored music switch.
void buildStartScene(Scene& scene, SettingsStore* settings);

// The level preview: the layout of level `levelNumber` of the shipped content, or of the level
// file `levelFile` when one is given, framed by the camera whatever its size.
// The game scene: the level selection and play. With `startLevel` above 0 that level starts as soon as
// the level selection has faded in.
void buildGameScene(Scene& scene, SettingsStore* settings, const std::string& language, int32_t startLevel = 0);

// Stands in for the tutorial until it is built: says so and leads back to the game scene.
void buildTutorialPlaceholderScene(Scene& scene);

void buildPreviewScene(Scene& scene, int32_t levelNumber, const std::string& levelFile);

} // namespace quarro
