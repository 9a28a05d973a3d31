// A short sideways shake of an interface control: the answer of a button whose press is refused.
#pragma once

#include "engine/math.h"
#include "engine/object.h"

namespace quarro {

// Sits on the control's object; moves its placement left and right for `duration` seconds around
// where it stood when the shake began, and puts it back there.
class ButtonShake : public Component {
  public:
    float duration = 0.35f;
    // Reference pixels at the start; the swing dies away to 0.
    float amplitude = 14;
    // Swings per second.
    float frequency = 18;

    bool shaking() const { return left_ > 0; }
    // Starts the shake again from the beginning; a shake under way keeps its resting place.
    void shake();
    void update(float dt) override;
    void onDisable() override;

  private:
    void settle();

    float left_ = 0;
    Vec2 rest_{};
};

} // namespace quarro
