// A background star's slow drift: three random keys from where it stands, swung back and forth for ever.
#pragma once

#include "engine/animation.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace quarro {

class StarMoveAnimationBuilder : public Component {
  public:
    float firstRandomMinRange = -100, firstRandomMaxRange = 100;
    bool firstX = true, firstY = true;
    float secondRandomMinRange = -100, secondRandomMaxRange = 100;
    bool secondX = true, secondY = true;
    float thirdRandomMinRange = -100, thirdRandomMaxRange = 100;
    bool thirdX = true, thirdY = true;
    // Key times in seconds.
    float firstFrameRate = 16, secondFrameRate = 32, thirdFrameRate = 64, fourthFrameRate = 128;
    bool randomFrameRate = true;
    // The object's animation player; found on the object when not set.
    Handle<Animator> anim;
    // Calm presentation: the star stays where it is.
    bool reducedMotion = false;

    void onEnable() override;
    // The clip last built, for tests and tools.
    const AnimClip& clip() const { return clip_; }

  private:
    void build();
    AnimClip clip_;
    int built_ = 0;
    Vec3 home_{};
    bool haveHome_ = false;
};

} // namespace quarro
