// Test harness of the engine suite: an engine with a loaded scene, fixed frames and a recording component.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace quarro::test {

constexpr float kDt = 1.0f / 60.0f;

// Writes every lifecycle hook it receives to a shared list as "id:hook", and counts them.
class Probe : public Component {
public:
    Probe(std::vector<std::string>& log, std::string id) : log_(&log), id_(std::move(id)) {}

    int field = 0;      // set by builders after the component is added
    int fieldAtAwake = -1;
    int awakes = 0, starts = 0, updates = 0, enables = 0, disables = 0;
    std::function<void(Probe&)> onStart;
    std::function<void(Probe&)> onUpdate;

    void awake() override {
        ++awakes;
        fieldAtAwake = field;
        note("awake");
    }
    void start() override {
        ++starts;
        note("start");
        if (onStart) onStart(*this);
    }
    void update(float) override {
        ++updates;
        note("update");
        if (onUpdate) onUpdate(*this);
    }
    void onEnable() override {
        ++enables;
        note("enable");
    }
    void onDisable() override {
        ++disables;
        note("disable");
    }
    void onDestroy() override { note("destroy"); }

private:
    void note(std::string_view hook) { log_->push_back(id_ + ":" + std::string(hook)); }
    std::vector<std::string>* log_;
    std::string id_;
};

// An engine on a 1920x1080 screen (one reference pixel is one screen pixel) with scene "t" loaded.
class World {
public:
    using Build = std::function<void(World&, Scene&)>;

    explicit World(Build build = {}) {
        engine.screen().width = 1920;
        engine.screen().height = 1080;
        engine.scenes().add("t", [this, build](Scene& s) {
            if (build) build(*this, s);
        });
        engine.scenes().loadNow("t");
    }

    Scene& scene() { return *engine.activeScene(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.step(kDt);
    }
    Probe& probe(GameObject& on, std::string id) { return on.addComponent<Probe>(events, std::move(id)); }
    // The hooks recorded since the last call.
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }
    int countEvent(std::string_view e) const {
        return static_cast<int>(std::count(events.begin(), events.end(), e));
    }

    // Declared first so that it outlives the engine: the scenes' teardown hooks still write to it.
    std::vector<std::string> events;
    Engine engine;
};

// Screen pixels of a point given relative to the screen centre.
inline Vec2 fromCentre(Vec2 offset) { return Vec2{960, 540} + offset; }

inline GameObject& makeCanvas(Scene& scene, std::string name, int sortOrder = 0) {
    GameObject& o = scene.createObject(std::move(name));
    o.addComponent<Canvas>().sortOrder = sortOrder;
    return o;
}

// A panel rectangle centred at `offset` from its parent's centre.
inline GameObject& makeRect(GameObject& parent, std::string name, Vec2 offset, Vec2 size) {
    GameObject& o = parent.scene().createObject(std::move(name), &parent);
    o.addComponent<RectTransform>().place({0.5f, 0.5f}, offset, size);
    return o;
}

inline Button& makeButton(GameObject& parent, std::string name, Vec2 offset, Vec2 size) {
    GameObject& o = makeRect(parent, std::move(name), offset, size);
    auto& image = o.addComponent<Image>();
    auto& button = o.addComponent<Button>();
    button.targetGraphic = &image;
    return button;
}

// A tap that goes down and up within one frame.
inline void tap(World& w, Vec2 at) {
    w.engine.input().pressPointer(at);
    w.engine.input().releasePointer(at);
    w.step();
}

} // namespace quarro::test
