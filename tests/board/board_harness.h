// Test harness of the board suite: an engine over the board fixtures with the game's templates and a scene
// with a board root.
#pragma once

#include "board/board_controller.h"
#include "content/templates.h"
#include "engine/engine.h"
#include "play/player.h"
#include "rules/cube.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarro::test {

constexpr float kDt = 1.0f / 60.0f;

inline std::filesystem::path boardFixtures() {
    return std::filesystem::path(QUARRO_FIXTURES_DIR) / "board";
}

// An engine whose resource store is the board fixtures, with scene "t" holding a "Platform" root
// and whatever `build` adds.
class BoardWorld {
  public:
    using Build = std::function<void(Scene&, GameObject& platform)>;

    explicit BoardWorld(Build build) : engine(Resources(boardFixtures())) {
        registerTemplates(engine.templates());
        engine.scenes().add("t", [build](Scene& s) { build(s, s.createObject("Platform")); });
        engine.scenes().loadNow("t");
    }

    Scene& scene() { return *engine.activeScene(); }
    GameObject& platform() { return *scene().findAny("Platform"); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step(kDt);
    }

    Engine engine;
};

inline CubeBase* cubeOf(const Handle<GameObject>& piece) {
    return piece ? piece->getComponent<CubeBase>() : nullptr;
}
inline PlayerBase* playerOf(const Handle<GameObject>& character) {
    return character ? character->getComponent<PlayerBase>() : nullptr;
}

// Every object directly under the board root that is not on its way out.
inline std::vector<GameObject*> liveChildren(const GameObject& root) {
    std::vector<GameObject*> out;
    for (GameObject* child : root.children())
        if (!child->markedForDestroy()) out.push_back(child);
    return out;
}

} // namespace quarro::test
