// Scenes by name: built by their builder, switched at the end of a frame, or loaded in the background.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quarro {

class Engine;
class Scene;

// A scene loading in the background; it takes over only once activation is allowed.
struct SceneLoad {
    std::string name;
    bool allowSceneActivation = true;
    float progress = 0; // 0.9 once built and waiting for activation, 1 when switched
    bool isDone = false;
    bool failed = false;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    void add(std::string name, Builder builder);
    bool has(std::string_view name) const;

    // Switches at the end of this frame; an unknown name is logged and ignored.
    void load(std::string_view name);
    // Builds the scene in a later frame and holds it until `allowSceneActivation` is true.
    std::shared_ptr<SceneLoad> loadAsync(std::string_view name);
    // Builds and switches now; for start-up, tests and tools.
    bool loadNow(std::string_view name);

    Scene* active() const { return active_.get(); }
    // Advances background loads and performs a pending switch; the engine calls it at the end of a frame.
    void endFrame();

private:
    std::unique_ptr<Scene> build(std::string_view name);
    void activate(std::unique_ptr<Scene> scene);

    Engine& engine_;
    std::map<std::string, Builder, std::less<>> builders_;
    std::unique_ptr<Scene> active_;
    std::string pendingSwitch_;
    std::shared_ptr<SceneLoad> load_;
    std::unique_ptr<Scene> held_;
};

} // namespace quarro
