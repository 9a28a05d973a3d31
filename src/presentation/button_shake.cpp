// The refused-press shake.
#include "presentation/button_shake.h"

#include "engine/ui.h"

#include <cmath>

namespace quarro {

// Swings a control sideways around a remembered position, with `left_` as both the countdown and
// the sign that a shake is running.
void ButtonShake::shake() {
    auto* rect = object().getComponent<RectTransform>();
    if (!rect) return;
    // Pressed again mid-shake, the control is off centre; storing that position would shift its
    // resting place.
    if (!shaking()) rest_ = rect->anchoredPosition;
    left_ = duration;
}

void ButtonShake::update(float dt) {
    if (!shaking()) return;
    left_ -= dt;
    auto* rect = object().getComponent<RectTransform>();
    if (!rect) return;
    if (left_ <= 0) {
        settle();
        return;
    }
    const float t = duration - left_;
    // The swing shrinks with the time left: halfway through, an amplitude of 14 reaches at most 7.
    const float swing = amplitude * (left_ / duration) * std::sin(t * frequency * 2 * 3.14159265f);
    rect->anchoredPosition = {rest_.x + swing, rest_.y};
}

void ButtonShake::onDisable() {
    if (shaking()) settle();
}

void ButtonShake::settle() {
    left_ = 0;
    if (auto* rect = object().getComponent<RectTransform>()) rect->anchoredPosition = rest_;
}

} // namespace quarro
