// Registers the game's scenes and templates.
#include "content/content.h"

#include "content/scenes/scenes.h"
#include "content/templates.h"
#include "engine/engine.h"
#include "flow/language_choice.h"

namespace quarro {

// Picks the opening scene and registers the templates and a builder for each scene. A level or
// file to preview wins over a level to play, and the start scene is what remains. The builders run
// later, when their scene is built, and the lobby, game and tutorial builders settle the language
// at that moment.
std::string_view startSceneName(const ContentConfig& config) {
    if (config.previewLevel || !config.previewFile.empty()) return kPreviewScene;
    return config.startLevel ? kGameScene : kStartScene;
}

namespace {
// Asked again for every scene, so a language chosen on the settings page is spoken from the next scene on.
std::string sceneLanguage(Scene& scene, const ContentConfig& config) {
    return chooseLanguage({config.language, config.deviceLanguage, config.settings}, scene.engine().resources(),
                          scene.engine().log());
}
} // namespace

void registerContent(Engine& engine, const ContentConfig& config) {
    registerTemplates(engine.templates());
    // The builder captures its own copy of the config, so the caller's object may go away. The
    // copies still hold the same settings pointer, so that store must outlive the scenes.
    engine.scenes().add(kStartScene, [config](Scene& scene) {
        buildStartScene(scene, config.settings, sceneLanguage(scene, config));
    });
    engine.scenes().add(kGameScene, [config](Scene& scene) {
        buildGameScene(scene, config.settings, sceneLanguage(scene, config), config.startLevel.value_or(0),
                       {config.backend, config.dataDir, config.hintReplay, config.makeBackend, config.services});
    });
    engine.scenes().add(kTutorialScene, [config](Scene& scene) {
        buildTutorialScene(scene, config.settings, sceneLanguage(scene, config));
    });
    engine.scenes().add(kPreviewScene, [config](Scene& scene) {
        buildPreviewScene(scene, config.previewLevel.value_or(1), config.previewFile);
    });
}

} // namespace quarro
