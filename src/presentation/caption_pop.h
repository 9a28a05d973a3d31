// A caption that pops in: it grows from a little smaller to its size and fades in, each time it is shown.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace quarro {

class CaptionPop : public Component {
  public:
    Handle<CanvasGroup> group;
    float duration = 0.4f;
    float startScale = 0.6f;

    bool popping() const { return elapsed_ < duration; }
    void onEnable() override;
    void update(float dt) override;

  private:
    void apply();
    float elapsed_ = 0;
};

} // namespace quarro
