// The popping caption.
#include "presentation/caption_pop.h"

#include <algorithm>

namespace quarro {

void CaptionPop::onEnable() {
    elapsed_ = 0;
    apply();
}

void CaptionPop::update(float dt) {
    if (!popping()) return;
    elapsed_ = std::min(duration, elapsed_ + dt);
    apply();
}

void CaptionPop::apply() {
    const float t = duration > 0 ? elapsed_ / duration : 1;
    // Eases out: quick at first, settling at full size.
    const float eased = 1 - (1 - t) * (1 - t);
    const float scale = startScale + (1 - startScale) * eased;
    object().localScale = {scale, scale, 1};
    if (group) group->alpha = eased;
}

} // namespace quarro
