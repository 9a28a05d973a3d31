// Animation controllers: trigger-driven states whose clips move, turn, scale and fade objects.
#include "engine/animation.h"

#include <algorithm>

#include "engine/render.h"
#include "engine/ui.h"

namespace quarro {

float AnimCurve::sample(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t. The early returns above guarantee a key on both sides, so
    // hi - 1 is valid. With keys (0 s, 0) and (2 s, 10), t = 0.5 gives f = 0.25 and a value of
    // 2.5.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
    auto lo = hi - 1;
    float span = hi->time - lo->time;
    float f = span > 0 ? (t - lo->time) / span : 1;
    return lo->value + (hi->value - lo->value) * f;
}

void Animator::addState(std::string name, AnimClip clip) {
    addState(std::move(name), std::make_shared<const AnimClip>(std::move(clip)));
}

void Animator::addState(std::string name, std::shared_ptr<const AnimClip> clip) {
    if (!clip) return;
    // Replacing the running state's clip may free the old one, so the raw pointer moves to the new
    // clip first. The state's time carries on.
    if (name == current_) clip_ = clip.get();
    states_[std::move(name)] = std::move(clip);
}

void Animator::copyStatesFrom(const Animator& other) {
    states_ = other.states_;
    transitions_ = other.transitions_;
    defaultState_ = other.defaultState_;
    // The old clips may be gone with the old map, so the current state is looked up again by name.
    // If it no longer exists, the null clip makes update and apply do nothing.
    auto it = states_.find(current_);
    clip_ = it == states_.end() ? nullptr : it->second.get();
}

void Animator::addTransition(std::string trigger, std::string state) {
    transitions_[std::move(trigger)] = std::move(state);
}

void Animator::awake() {
    if (current_.empty() && !defaultState_.empty()) play(defaultState_);
}

void Animator::setTrigger(const std::string& trigger) {
    // Nobody watches a scene whose looks stand still: a search playing thousands of boards there
    // would only grow the record.
    if (!looksStill()) fired_.push_back(trigger);
    auto it = transitions_.find(trigger);
    if (it != transitions_.end()) play(it->second);
}

void Animator::resetTrigger(const std::string&) {
    // Triggers act at once when fired, so there is nothing left pending to clear.
}

void Animator::play(const std::string& state) {
    auto it = states_.find(state);
    if (it == states_.end()) return;
    current_ = state;
    clip_ = it->second.get();
    time_ = 0;
    // Nobody sees a scene whose looks stand still: the pose waits for the next update there.
    if (!looksStill()) apply();
}

void Animator::update(float dt) {
    if (!clip_) return;
    const AnimClip& clip = *clip_;
    double before = time_;
    time_ += static_cast<double>(dt) * speed;
    // An event fires in the step that passes its time: going from 0.48 to 0.52 calls one set at
    // 0.5, and the next step does not repeat it.
    for (auto& [at, call] : clip.events)
        if (at > before && at <= time_) call();
    // A looping clip keeps its overshoot, so 1.02 s into a one-second clip becomes 0.02. Without
    // the length check, a zero length would subtract nothing forever.
    if (clip.loop && clip.length > 0) {
        while (time_ >= clip.length) time_ -= clip.length;
    } else if (time_ >= clip.length) {
        time_ = clip.length;
        if (!clip.next.empty() && clip.next != current_) {
            // The last frame is applied before moving on, so that properties the next clip does
            // not drive rest at their final values.
            apply();
            play(clip.next);
            return;
        }
    }
    apply();
}

void Animator::resolveTargets() {
    targets_.clear();
    for (const auto& curve : clip_->curves) {
        Target t;
        t.object = curve.target.empty() ? &object() : object().find(curve.target);
        if (t.object) {
            t.rect = t.object->getComponent<RectTransform>();
            if (curve.property == AnimProperty::Alpha) {
                t.mesh = t.object->getComponent<MeshRenderer>();
                t.graphic = t.object->getComponent<UIGraphic>();
                t.group = t.object->getComponent<CanvasGroup>();
            }
        }
        // A target that was not found is stored as well, with a null object, because apply pairs
        // targets and curves by index.
        targets_.push_back(t);
    }
    resolvedFor_ = clip_;
    resolvedAt_ = GameObject::treeVersion();
}

void Animator::apply() {
    if (!clip_) return;
    // The cached pointers hold only for this clip and this shape of the object tree; after a
    // change in either they are looked up again.
    if (resolvedFor_ != clip_ || resolvedAt_ != GameObject::treeVersion()) resolveTargets();
    const AnimClip* clip = clip_;
    for (size_t i = 0; i < clip->curves.size(); ++i) {
        // Showing an object runs its hooks, which may start another state of this very animator;
        // that state has then applied itself, and the rest of this one no longer counts.
        if (clip_ != clip || resolvedFor_ != clip) break;
        const AnimCurve& curve = clip->curves[i];
        const Target t = targets_[i];
        GameObject* target = t.object;
        if (!target) continue;
        float v = curve.sample(static_cast<float>(time_));
        // Interface objects move by their anchored position, everything else by its local position.
        RectTransform* rt = t.rect;
        switch (curve.property) {
        case AnimProperty::PositionX: (rt ? rt->anchoredPosition.x : target->localPosition.x) = v; break;
        case AnimProperty::PositionY: (rt ? rt->anchoredPosition.y : target->localPosition.y) = v; break;
        case AnimProperty::PositionZ: target->localPosition.z = v; break;
        case AnimProperty::RotationX: target->localEuler.x = v; break;
        case AnimProperty::RotationY: target->localEuler.y = v; break;
        case AnimProperty::RotationZ: target->localEuler.z = v; break;
        case AnimProperty::ScaleX: target->localScale.x = v; break;
        case AnimProperty::ScaleY: target->localScale.y = v; break;
        case AnimProperty::ScaleZ: target->localScale.z = v; break;
        case AnimProperty::ScaleUniform: target->localScale = {v, v, v}; break;
        case AnimProperty::Alpha:
            // This writes to the material itself, so renderers sharing it fade together.
            if (t.mesh) t.mesh->material->color.a = v;
            if (t.graphic) t.graphic->color.a = v;
            if (t.group) t.group->alpha = v;
            break;
        // Values between keys are interpolated, so keys of 0 at 0 s and 1 at 1 s show the object
        // from 0.5 s.
        case AnimProperty::Shown: target->setShown(v >= 0.5f); break;
        }
    }
}

} // namespace quarro
