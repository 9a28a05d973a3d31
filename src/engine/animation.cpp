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
    if (clip) states_[std::move(name)] = std::move(clip);
}

void Animator::copyStatesFrom(const Animator& other) {
    states_ = other.states_;
    transitions_ = other.transitions_;
    defaultState_ = other.defaultState_;
}

void Animator::addTransition(std::string trigger, std::string state) {
    transitions_[std::move(trigger)] = std::move(state);
}

void Animator::awake() {
    if (current_.empty() && !defaultState_.empty()) play(defaultState_);
}

void Animator::setTrigger(const std::string& trigger) {
    fired_.push_back(trigger);
    auto it = transitions_.find(trigger);
    if (it != transitions_.end()) play(it->second);
}

void Animator::resetTrigger(const std::string&) {
    // Triggers act at once when fired, so there is nothing left pending to clear.
}

void Animator::play(const std::string& state) {
    if (!states_.count(state)) return;
    current_ = state;
    time_ = 0;
    apply();
}

void Animator::update(float dt) {
    auto it = states_.find(current_);
    if (it == states_.end()) return;
    const AnimClip& clip = *it->second;
    double before = time_;
    time_ += static_cast<double>(dt) * speed;
    for (auto& [at, call] : clip.events)
        if (at > before && at <= time_) call();
    if (clip.loop && clip.length > 0) {
        while (time_ >= clip.length) time_ -= clip.length;
    } else if (time_ >= clip.length) {
        time_ = clip.length;
        if (!clip.next.empty() && clip.next != current_) {
            apply();
            play(clip.next);
            return;
        }
    }
    apply();
}

namespace {
void setAlpha(GameObject& o, float a) {
    if (auto* mr = o.getComponent<MeshRenderer>()) mr->material->color.a = a;
    if (auto* g = o.getComponent<UIGraphic>()) g->color.a = a;
    if (auto* cg = o.getComponent<CanvasGroup>()) cg->alpha = a;
}
} // namespace

void Animator::apply() {
    auto it = states_.find(current_);
    if (it == states_.end()) return;
    for (const auto& curve : it->second->curves) {
        GameObject* target = curve.target.empty() ? &object() : object().find(curve.target);
        if (!target) continue;
        float v = curve.sample(static_cast<float>(time_));
        // Interface objects move by their anchored position, everything else by its local position.
        auto* rt = target->getComponent<RectTransform>();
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
        case AnimProperty::Alpha: setAlpha(*target, v); break;
        case AnimProperty::Shown: target->setShown(v >= 0.5f); break;
        }
    }
}

} // namespace quarro
