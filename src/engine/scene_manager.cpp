// Scene switching and background loading with held activation.
#include "engine/scene_manager.h"

#include <utility>

#include "engine/engine.h"

namespace quarro {

// Keeps scene builders by name and replaces the active scene with a freshly built one. A scene is
// built with its waking held, and the hold is released only when it takes over. Requests for a
// switch or a background load are just recorded; endFrame() carries them out, a pending switch
// first, while loadNow() does the same work at once.
SceneManager::SceneManager(Engine& engine) : engine_(engine) {}
SceneManager::~SceneManager() = default;

void SceneManager::add(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }

bool SceneManager::has(std::string_view name) const { return builders_.find(name) != builders_.end(); }

std::unique_ptr<Scene> SceneManager::build(std::string_view name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        engine_.log().write("unknown scene: " + std::string(name));
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(engine_, std::string(name));
    scene->beginBuild(); // held: nothing wakes until the scene becomes the active one
    it->second(*scene);
    return scene;
}

void SceneManager::activate(std::unique_ptr<Scene> scene) {
    active_.reset(); // the old scene's components are destroyed before the new one wakes
    active_ = std::move(scene);
    // Ends the hold begun in build(); active_ already points at the new scene while it wakes.
    active_->endBuild();
}

bool SceneManager::loadNow(std::string_view name) {
    auto scene = build(name);
    if (!scene) return false;
    activate(std::move(scene));
    return true;
}

void SceneManager::load(std::string_view name) {
    if (!has(name)) {
        engine_.log().write("unknown scene: " + std::string(name));
        return;
    }
    // A later request in the same frame replaces this one.
    pendingSwitch_ = std::string(name);
}

std::shared_ptr<SceneLoad> SceneManager::loadAsync(std::string_view name) {
    auto op = std::make_shared<SceneLoad>();
    op->name = std::string(name);
    op->allowSceneActivation = false;
    if (!has(name)) {
        engine_.log().write("unknown scene: " + std::string(name));
        // Already finished, so a caller that polls isDone does not wait; a load in progress is
        // untouched.
        op->failed = op->isDone = true;
        return op;
    }
    // Drops a scene built for an earlier request, so that endFrame() builds this one instead of
    // activating that one.
    held_.reset();
    load_ = op;
    return op;
}

void SceneManager::endFrame() {
    if (!pendingSwitch_.empty()) {
        // Emptied before building, so a load() made while the new scene builds or wakes is kept
        // for the next call.
        auto name = std::exchange(pendingSwitch_, {});
        if (auto scene = build(name)) activate(std::move(scene));
        return;
    }
    if (!load_) return;
    if (!held_) {
        // Built one frame after the request, as loading in the background would finish later.
        held_ = build(load_->name);
        if (!held_) {
            load_->failed = load_->isDone = true;
            load_.reset();
            return;
        }
        load_->progress = 0.9f;
    }
    if (load_->allowSceneActivation) {
        activate(std::move(held_));
        load_->progress = 1;
        load_->isDone = true;
        load_.reset();
    }
}

} // namespace quarro
