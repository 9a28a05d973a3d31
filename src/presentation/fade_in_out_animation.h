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

    void start() override;
    void update(float dt) override;
    // The alpha of the object's mesh material, image or text.
    float alpha() const;

  private:
    void setAlpha(float a);
};

} // namespace quarro
