// How long the frame loop of a windowed game sleeps between frames, so it draws no faster than it is shown.
#pragma once

namespace quarro {

class FramePacer {
public:
    // `interval` seconds between frame starts; 0 or less: uncapped, the loop never waits.
    explicit FramePacer(double interval) : interval_(interval) {}
    double interval() const { return interval_; }

    // Seconds to sleep after a frame that ended at `now` (a steady clock) before the next may start.
    // Frames start one interval apart; a frame that ran late starts the next at once, and the
    // frames lost are not made up in a burst.
    double waitAfterFrame(double now);
    // The display has just paced the loop itself (a swap that waited for its refresh): the next
    // frame is due one interval from `now`.
    void resync(double now) { next_ = now; started_ = true; }

private:
    double interval_;
    double next_ = 0;
    bool started_ = false;
};

// The interval between frames for a cap of `maxFps` (0: uncapped) or, without one, for the display's
// refresh rate (`refreshHz`, 0 when unknown: 60 Hz is assumed).
double frameInterval(int maxFps, bool capGiven, int refreshHz);

} // namespace quarro
