// Registers the game's scenes and templates.
#include "content/content.h"

#include "content/scenes/scenes.h"
#include "engine/engine.h"

namespace quarro {

void registerContent(Engine& engine, const ContentConfig& config) {
    (void)config;
    engine.scenes().add(kStartScene, [](Scene& scene) { buildStartScene(scene); });
}

} // namespace quarro
