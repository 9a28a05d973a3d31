// The engine: the services every scene shares and the frame loop over the active scene.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/templates.h"
#include "engine/ui.h"

namespace quarro {

// The drawable area in pixels and the reference resolution the interface is laid out in.
struct Screen {
    int width = 1280;
    int height = 720;
    float referenceWidth = 1920;
    float referenceHeight = 1080;
    // Interface pixels per reference pixel: the screen's shorter side over the reference's, so the
    // interface is always 1080 reference pixels across its shorter side and grows along the longer
    // one, on wide landscape screens and on phones held upright alike.
    float uiScale() const;
    Vec2 referenceToScreen(Vec2 ref) const { return ref * uiScale(); }
    Vec2 screenToReference(Vec2 px) const { return px * (1.0f / uiScale()); }
};

struct Time {
    float deltaTime = 0;         // scaled by timeScale
    float unscaledDeltaTime = 0;
    double time = 0;             // scaled game time since the engine started
    double unscaledTime = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
};

class Engine {
public:
    explicit Engine(Resources resources = Resources{});
    ~Engine();

    Log& log() { return log_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Scheduler& scheduler() { return scheduler_; }
    Resources& resources() { return resources_; }
    Templates& templates() { return templates_; }
    SceneManager& scenes() { return scenes_; }
    Screen& screen() { return screen_; }
    const Time& time() const { return time_; }
    void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }

    // The scene being played; null before the first scene is loaded.
    Scene* activeScene() const { return scenes_.active(); }
    // Objects that outlive scene changes live here (the backend service, for one).
    Scene& persistentScene() { return *persistent_; }
    void keepAcrossScenes(GameObject& root);

    // One frame of the game (see the frame order in the design notes).
    void step(float dt);

    UISystem& ui() { return ui_; }

private:
    Log log_;
    Random random_;
    Input input_;
    Scheduler scheduler_;
    Resources resources_;
    Templates templates_;
    Screen screen_;
    Time time_;
    std::unique_ptr<Scene> persistent_;
    SceneManager scenes_;
    UISystem ui_;
};

} // namespace quarro
