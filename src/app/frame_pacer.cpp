// Frame pacing of the windowed game: a sleeping limiter, for displays that grant no vsync.
#include "app/frame_pacer.h"

namespace quarro {

double FramePacer::waitAfterFrame(double now) {
    if (interval_ <= 0) return 0;
    if (!started_) resync(now);
    next_ += interval_;
    if (next_ <= now) {
        next_ = now;
        return 0;
    }
    // A steady clock does not run backwards, but a schedule far ahead of it would stall the game.
    if (next_ > now + interval_) next_ = now + interval_;
    return next_ - now;
}

double frameInterval(int maxFps, bool capGiven, int refreshHz) {
    if (capGiven) return maxFps > 0 ? 1.0 / maxFps : 0.0;
    return 1.0 / (refreshHz > 0 ? refreshHz : 60);
}

} // namespace quarro
