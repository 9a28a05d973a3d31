// Builds a star's drifting clip from the game's random source each time the star is shown.
#include "presentation/star_move_animation_builder.h"

#include "engine/engine.h"
#include "engine/ui.h"

namespace quarro {

// Each time the star is enabled, a new random drift is built around its remembered home position,
// added to the animator as a new state and played. The animator is looked up before build runs,
// because build only puts the star back at home when there is no animator or motion is reduced.
void StarMoveAnimationBuilder::onEnable() {
    if (!anim) anim = object().getComponent<Animator>();
    build();
}

void StarMoveAnimationBuilder::build() {
    // The drift starts from where the star was placed, not from where the last drift left it.
    auto* rect = object().getComponent<RectTransform>();
    if (!haveHome_) {
        home_ = rect ? Vec3{rect->anchoredPosition.x, rect->anchoredPosition.y, object().localPosition.z}
                     : object().localPosition;
        haveHome_ = true;
    }
    if (rect) rect->anchoredPosition = {home_.x, home_.y};
    else object().localPosition = home_;
    if (reducedMotion || !anim) return;

    Random& random = engine().random();
    const Vec3 p = home_;
    AnimCurve x{"", AnimProperty::PositionX, {{0, p.x}}};
    AnimCurve y{"", AnimProperty::PositionY, {{0, p.y}}};
    AnimCurve z{"", AnimProperty::PositionZ, {{0, p.z}}};
    struct Step {
        float minTime, maxTime, lo, hi;
        bool onX, onY;
    };
    const Step steps[] = {
        {firstFrameRate, secondFrameRate, firstRandomMinRange, firstRandomMaxRange, firstX, firstY},
        {secondFrameRate, thirdFrameRate, secondRandomMinRange, secondRandomMaxRange, secondX, secondY},
        {thirdFrameRate, fourthFrameRate, thirdRandomMinRange, thirdRandomMaxRange, thirdX, thirdY}};
    for (const Step& s : steps) {
        const float t = randomFrameRate ? random.range(s.minTime, s.maxTime) : s.minTime;
        // Both numbers are drawn even when an axis is switched off, so the axis flags don't change
        // how many values are taken from the engine's random source.
        const float rx = random.range(s.lo, s.hi);
        const float ry = random.range(s.lo, s.hi);
        // Each offset is added to the previous key, not to home, so three steps of up to 100 can
        // carry the star 300 away.
        x.keys.push_back({t, x.keys.back().value + (s.onX ? rx : 0)});
        y.keys.push_back({t, y.keys.back().value + (s.onY ? ry : 0)});
    }
    const float length = x.keys.back().time;
    // Ping-pong: the path forward, then the same path back.
    for (AnimCurve* c : {&x, &y}) {
        const size_t n = c->keys.size();
        // Key times 0, 20, 40 and 100 gain mirrored keys at 160, 180 and 200. The turning point
        // isn't repeated, and the last key is home again, so the loop closes without a jump.
        for (size_t i = n - 1; i-- > 0;)
            c->keys.push_back({2 * length - c->keys[i].time, c->keys[i].value});
    }
    z.keys.push_back({2 * length, p.z});
    clip_ = AnimClip{};
    clip_.length = 2 * length;
    clip_.loop = true;
    clip_.curves = {x, y, z};
    const std::string name = "StarDrift" + std::to_string(++built_);
    anim->addState(name, clip_);
    anim->play(name);
}

} // namespace quarro
