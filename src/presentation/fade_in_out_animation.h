// A material fader: the alpha of the object's own look fades in, out, saw-tooth or ping-pong.
#pragma once

#include "engine/object.h"

namespace quarro {

class FadeInOutAnimation : public Component {
  public:
    // Alpha per second.
    float speed = 1.0f;
    float delay = 0;
    bool delayFinished = false;
    bool fadeIn = true;
    bool fadeInStart = true;
    bool reverse = false;
    bool reverseWorked = false;
    bool endless = true;
    bool finished = false;
    float currentTime = 0;
    // The alpha shown moves on this many times a second of the game's clock, every fader at the same
    // moments (0: every frame): a small glimmer drawn so twinkles just the same, and a window showing
    // 60 frames a second has something new to draw only every sixth frame.
    float stepsPerSecond = 10;

    void start() override;
    void update(float dt) override;
    // The alpha of the object's mesh material, image or text, as shown.
    float alpha() const;

  private:
    void setAlpha(float a);
    // Where the fade is, between the steps shown, and the step last shown.
    float level_ = 0;
    bool started_ = false;
    long long shownStep_ = -1;
};

} // namespace quarro
