// The frame limiter of the windowed game: how long it sleeps after each frame, on a clock the test moves.
#include <gtest/gtest.h>

#include <vector>

#include "app/frame_pacer.h"

namespace quarro {
namespace {

TEST(FramePacer, SleepsTheRestOfEachInterval) {
    struct Case {
        const char* name;
        double interval;
        std::vector<double> frameEnds; // the clock when each frame's work is done
        std::vector<double> waits;     // what the pacer says to sleep after it
    } cases[] = {
        {"quick frames wait out the interval", 0.1, {0.01, 0.12, 0.23}, {0.1, 0.09, 0.08}},
        {"a late frame starts the next at once, without a burst after", 0.1, {0.0, 0.35, 0.36}, {0.1, 0.0, 0.09}},
        {"uncapped never waits", 0.0, {0.0, 0.001, 0.002}, {0, 0, 0}},
        {"a frame that ends exactly on time waits nothing", 0.1, {0.0, 0.2}, {0.1, 0.0}},
    };
    for (const Case& c : cases) {
        FramePacer pacer(c.interval);
        ASSERT_EQ(c.frameEnds.size(), c.waits.size()) << c.name;
        double now = 0;
        for (size_t i = 0; i < c.frameEnds.size(); ++i) {
            now = c.frameEnds[i];
            const double wait = pacer.waitAfterFrame(now);
            EXPECT_NEAR(wait, c.waits[i], 1e-9) << c.name << ", frame " << i;
            now += wait;
        }
    }
}

TEST(FramePacer, ADisplayThatPacedTheFrameSetsTheNextDeadline) {
    FramePacer pacer(0.1);
    pacer.resync(5.0);
    // A frame after which nothing was shown waits out the interval from the last shown one.
    EXPECT_NEAR(pacer.waitAfterFrame(5.02), 0.08, 1e-9);
}

TEST(FramePacer, TheIntervalComesFromTheCapOrTheDisplay) {
    struct Case {
        int maxFps;
        bool capGiven;
        int refreshHz;
        double interval;
    } cases[] = {
        {0, false, 0, 1.0 / 60}, // unknown display: 60 Hz
        {0, false, 144, 1.0 / 144},
        {30, true, 144, 1.0 / 30},
        {0, true, 60, 0.0}, // --max-fps 0: uncapped
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(frameInterval(c.maxFps, c.capGiven, c.refreshHz), c.interval)
            << c.maxFps << " " << c.capGiven << " " << c.refreshHz;
}

} // namespace
} // namespace quarro
