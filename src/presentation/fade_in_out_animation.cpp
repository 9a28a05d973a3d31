// The fader's step: a delay, then alpha moved by speed × dt, turned or restarted at 0 and 1.
#include "presentation/fade_in_out_animation.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace quarro {

// Fades the alpha of an object's mesh material or UI graphic, after an optional delay. start()
// puts the fade at its first end, and each update() then moves the exact alpha in level_ and
// passes it to setAlpha(), which decides whether this frame also shows it. Without reverse or
// endless the fade stops at its first end.
float FadeInOutAnimation::alpha() const {
    if (auto* r = object().getComponent<MeshRenderer>()) return r->material->color.a;
    if (auto* g = object().getComponent<UIGraphic>()) return g->color.a;
    return 0;
}

void FadeInOutAnimation::setAlpha(float a) {
    level_ = a;
    started_ = true;
    // The end of a fade that stops is shown at once.
    if (stepsPerSecond > 0 && !finished) {
        // At 10 steps per second, time 1.27 gives step 12, so nothing more is drawn until 1.3;
        // level_ has already moved on, so no progress is lost.
        const auto step = static_cast<long long>(std::floor(engine().time().time * stepsPerSecond));
        if (step == shownStep_) return;
        shownStep_ = step;
    }
    if (auto* r = object().getComponent<MeshRenderer>()) r->material->color.a = a;
    if (auto* g = object().getComponent<UIGraphic>()) g->color.a = a;
}

void FadeInOutAnimation::start() {
    fadeInStart = fadeIn;
    shownStep_ = -1;
    setAlpha(fadeIn ? 0.0f : 1.0f);
}

void FadeInOutAnimation::update(float dt) {
    if (!delayFinished) {
        if (currentTime < delay) {
            currentTime += dt;
            return;
        }
        delayFinished = true;
    }
    if (finished) return;
    float a = started_ ? level_ : alpha();
    if (fadeIn) {
        a += speed * dt;
        if (a > 1) {
            if (reverse) {
                fadeIn = false;
                a = 1;
                // The first turn only sets reverseWorked; the second finishes, so a fade that is
                // not endless goes once there and once back.
                if (!endless && reverseWorked) finished = true;
                reverseWorked = true;
            } else if (endless) {
                a = 0;
            } else {
                a = 1;
                finished = true;
            }
        }
    } else {
        a -= speed * dt;
        if (a < 0) {
            if (reverse) {
                fadeIn = true;
                a = 0;
                if (!endless && reverseWorked) finished = true;
                reverseWorked = true;
            } else if (endless) {
                a = 1;
            } else {
                a = 0;
                finished = true;
            }
        }
    }
    setAlpha(a);
}

} // namespace quarro
