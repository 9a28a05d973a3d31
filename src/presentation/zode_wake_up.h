// Zode waking up at the end of the game, frame by frame, then the credits.
#pragma once

#include "engine/animation.h"
#include "engine/handle.h"
#include "engine/object.h"

#include <vector>

namespace quarro {

class ZodeWakeUp : public Component {
  public:
    // The frames, in order.
    std::vector<Handle<GameObject>> zodeSprites;
    bool isAnimating = false;
    bool isDelaying = false;
    float delay = 1.5f;
    int index = 0;
    float totalTime = 0;
    // Seconds per frame.
    float step = 0.05f;
    Handle<Animator> bear, bearEye;

    void startZodeWakeupAnimation();
    void stopZodeWakeupAnimation();
    void setZodeWakeupFirst();
    void setZodeWakeupLast();
    bool isfirst() const;
    bool isLast() const;

    void update(float dt) override;

  private:
    void showOnly(size_t frame);
};

} // namespace quarro
