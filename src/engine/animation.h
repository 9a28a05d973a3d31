// Animation controllers: named states with clips built from curves, switched by named triggers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace quarro {

class CanvasGroup;
class MeshRenderer;
class RectTransform;
class UIGraphic;

enum class AnimProperty {
    PositionX, PositionY, PositionZ,
    RotationX, RotationY, RotationZ,
    ScaleX, ScaleY, ScaleZ, ScaleUniform,
    Alpha, // the object's mesh material, image or text colour alpha
    Shown, // >= 0.5 shows the object
};

struct AnimKey {
    float time;
    float value;
};

struct AnimCurve {
    std::string target; // path below the animator's object; empty for the object itself
    AnimProperty property;
    std::vector<AnimKey> keys; // sorted by time; linear between keys, held outside them
    float sample(float t) const;
};

struct AnimClip {
    float length = 1;
    bool loop = false;
    std::vector<AnimCurve> curves;
    // State to move to when a clip that does not loop ends (empty: stay on the last frame).
    std::string next;
    // Calls at given times of the clip, as animation events.
    std::vector<std::pair<float, std::function<void()>>> events;
};

class Animator : public Component {
public:
    float speed = 1;

    void addState(std::string name, AnimClip clip);
    // Clips are immutable once added, so animators of the same figure can share them.
    void addState(std::string name, std::shared_ptr<const AnimClip> clip);
    // Takes over another animator's states, transitions and default state, sharing its clips.
    void copyStatesFrom(const Animator& other);
    // Firing `trigger` from any state moves to `state` (the last rule added for a trigger wins).
    void addTransition(std::string trigger, std::string state);
    void setDefaultState(std::string state) { defaultState_ = std::move(state); }

    void setTrigger(const std::string& trigger);
    void resetTrigger(const std::string& trigger);
    void play(const std::string& state);
    const std::string& currentState() const { return current_; }
    float stateTime() const { return static_cast<float>(time_); }
    // Every trigger fired since the object was made, in order, for tests and tools; not those fired
    // while its scene's looks stand still.
    const std::vector<std::string>& firedTriggers() const { return fired_; }
    bool hasState(const std::string& name) const { return states_.count(name) > 0; }

    void awake() override;
    void update(float dt) override;
    bool onlyLooks() const override { return true; }

private:
    // What a curve moves, looked up once when a state starts and again only when a tree changes shape.
    struct Target {
        GameObject* object = nullptr;
        RectTransform* rect = nullptr;
        MeshRenderer* mesh = nullptr;
        UIGraphic* graphic = nullptr;
        CanvasGroup* group = nullptr;
    };
    void apply();
    void resolveTargets();
    std::map<std::string, std::shared_ptr<const AnimClip>> states_;
    const AnimClip* clip_ = nullptr; // the current state's
    std::vector<Target> targets_;    // one per curve of clip_
    const AnimClip* resolvedFor_ = nullptr;
    uint64_t resolvedAt_ = 0;        // GameObject::treeVersion() then
    std::map<std::string, std::string> transitions_;
    std::string defaultState_;
    std::string current_;
    double time_ = 0; // a float sum of frame steps would end a one-second clip a frame late
    std::vector<std::string> fired_;
};

} // namespace quarro
